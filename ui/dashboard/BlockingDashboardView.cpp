#include "ui/dashboard/BlockingDashboardView.h"

#include "app/AppModel.h"
#include "app/BlockingActions.h"
#include "app/BlockingPage.h"
#include "app/BlockingPageModel.h"
#include "app/PublishedState.h"
#include "ui/dashboard/DomainEditorView.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/FocusHandOver.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SegmentedPicker.h"
#include "ui/toolkit/Stepper.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrelane {

namespace {

constexpr int sessionGroupLines = 3;

// A picker's title to the left of its segments, as a form row shows it: the
// titles form one column, as wide as the widest of them in the font in use,
// so the segments of every row start at the same place.
Label* formTitle(const QString& title, QWidget* control) {
    auto* label = new Label(title, TextStyle::body);
    label->setBuddy(control);
    return label;
}

} // namespace

BlockingDashboardView::BlockingDashboardView(AppModel& model, QWidget* parent)
    : PageFrame(PageFrameStyle::standard(), parent), model_(model),
      page_(new BlockingPageModel(model, this)), header_(new PageHeader(QString(), QString())) {
    addChild(header_);
    addChild(buildSessionCard());
    addChild(buildStartCard());
    editor_ = new DomainEditorView(model_, false);
    addChild(editor_);
    auto* caption = new Label(QStringLiteral("No browsing history leaves this computer."),
                              TextStyle::caption, Tone::secondary);
    caption->setWrapping(true);
    addChild(caption);

    coalescer_ = new UpdateCoalescer(
        page_, &BlockingPageModel::changed, [this] { refresh(); }, this);
    refresh();
}

Card* BlockingDashboardView::buildSessionCard() {
    sessionCard_ = new Card;
    sessionCard_->setExpandsToWidth(true);
    countdown_ = new Label(QString(), TextStyle::body);
    countdown_->setFont(monospacedFont(fixedSizeFont(48, QFont::DemiBold)));
    modeLine_ = new Label(QString(), TextStyle::headline);
    // The group's name is data: a few lines at most, however long it is.
    auto* group = new ClampedLabel(QString(), TextStyle::body, sessionGroupLines);
    group->setTone(Tone::secondary);
    group->setCentred(true);
    sessionGroup_ = group;
    notBlocked_ = new Label(QString(), TextStyle::body, Tone::orange);
    notBlocked_->setWrapping(true);
    notBlocked_->setAlignment(Qt::AlignHCenter);
    endSession_ = new ActionButton(QStringLiteral("End Session"), ButtonRole::destructive);

    QVBoxLayout* stack = sessionCard_->contentLayout();
    stack->setSpacing(12);
    stack->addWidget(countdown_, 0, Qt::AlignHCenter);
    stack->addWidget(modeLine_, 0, Qt::AlignHCenter);
    stack->addWidget(sessionGroup_);
    stack->addWidget(notBlocked_);
    stack->addWidget(endSession_, 0, Qt::AlignHCenter);

    connect(endSession_, &QPushButton::clicked, this, [this] { model_.blocking().endFlexible(); });
    return sessionCard_;
}

Card* BlockingDashboardView::buildStartCard() {
    startCard_ = new Card;
    // The start button spans the card, and with it the card the column.
    startCard_->setExpandsToWidth(true);
    duration_ = new SegmentedPicker(QStringLiteral("Duration"), BlockingPage::durationTitles());
    minutes_ = new Stepper(minutesMinimum, minutesMaximum, 1, &BlockingPage::minutesText);
    minutes_->setName(QStringLiteral("Custom minutes"));
    mode_ = new SegmentedPicker(QStringLiteral("Mode"), BlockingPage::modeTitles());
    start_ = new ActionButton(QStringLiteral("Start Blocking"), ButtonRole::prominent);
    start_->setIcon(symbolIcon("lock.fill"));
    start_->setIconSize(QSize(14, 14));
    start_->setLarge(true);
    start_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A fingerprint drawn at a caption's size is a blot: the note's symbol
    // takes a size at which its lines show.
    auto* note = new QHBoxLayout;
    note->setSpacing(6);
    const BlockingStartCard start = page_->page().start;
    approvalNote_ = new Label(start.approvalNote, TextStyle::caption, Tone::secondary);
    approvalNote_->setWrapping(true);
    approvalSymbol_ = new SymbolImage(start.approvalSymbol, 16, Tone::secondary);
    note->addWidget(approvalSymbol_, 0, Qt::AlignVCenter);
    note->addWidget(approvalNote_, 1);

    // The stepper sits under the duration's segments, in the same column.
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(16);
    form->addWidget(formTitle(QStringLiteral("Duration"), duration_), 0, 0);
    form->addWidget(duration_, 0, 1);
    form->addWidget(minutes_, 1, 1);
    form->addWidget(formTitle(QStringLiteral("Mode"), mode_), 2, 0);
    form->addWidget(mode_, 2, 1);
    form->setColumnStretch(1, 1);

    QVBoxLayout* stack = startCard_->contentLayout();
    stack->setSpacing(16);
    stack->addLayout(form);
    stack->addWidget(start_);
    stack->addLayout(note);

    // Every change reaches the model, however it was made (a click, a key,
    // assistive technology); a refresh showing the model's own value writes
    // nothing back.
    connect(duration_, &SegmentedPicker::valueChanged, this, [this](int index) {
        const std::optional<DurationChoice> choice = BlockingPage::durationAt(index);
        if (choice && *choice != model_.published().durationChoice()) {
            model_.setDurationChoice(*choice);
        }
    });
    connect(minutes_, &Stepper::valueChanged, this, [this](int minutes) {
        if (minutes != model_.published().customMinutes()) {
            model_.setCustomMinutes(minutes);
        }
    });
    connect(mode_, &SegmentedPicker::valueChanged, this, [this](int index) {
        if (index < 0) {
            return;
        }
        const SessionMode mode = BlockingPage::modeAt(index);
        if (mode != model_.published().selectedMode()) {
            model_.setSelectedMode(mode);
        }
    });
    // Never disabled and never confirmed: the engine refuses what it must.
    connect(start_, &QPushButton::clicked, this, [this] { model_.blocking().startSession(); });
    return startCard_;
}

void BlockingDashboardView::refresh() {
    const BlockingPage page = page_->page();
    header_->title()->setText(page.title);
    header_->subtitle()->setText(page.subtitle);

    // The card that comes is shown before the other goes: the focus in the
    // one that goes moves to the control that took its button's place
    // ("End Session", "Start Blocking" again), never on to a domain's switch.
    if (const std::optional<BlockingSessionCard>& session = page.session) {
        countdown_->setText(session->countdown);
        modeLine_->setText(session->mode);
        sessionGroup_->setText(session->group);
        notBlocked_->setText(session->notBlocked.value_or(QString()));
        notBlocked_->setVisible(session->notBlocked.has_value());
        endSession_->setVisible(session->offersEnd);
        sessionCard_->setVisible(true);
        // A session that cannot end yet offers nothing to press: the page itself.
        handOverFocus(startCard_, session->offersEnd ? endSession_ : static_cast<QWidget*>(this));
        startCard_->setVisible(false);
    } else {
        startCard_->setVisible(true);
        handOverFocus(sessionCard_, start_);
        sessionCard_->setVisible(false);
        duration_->setCurrentIndex(page.start.durationIndex);
        minutes_->setVisible(page.start.customMinutesShown);
        minutes_->setValue(page.start.customMinutes);
        mode_->setCurrentIndex(page.start.modeIndex);
    }

    // The editor follows the model by itself; only the lock comes from here.
    editor_->setLocked(page.domainsLocked);
}

} // namespace kestrelane
