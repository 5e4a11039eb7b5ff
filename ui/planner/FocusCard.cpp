/*
 * Shows either the task card or the "Day cleared" card, one at a time, as display decides. display
 * keeps its own copy of the face's task in task_, which the buttons' signals depend on, and
 * showFace fills the labels and shows only the buttons the face offers. Whenever the task changes
 * identity or the set of shown buttons changes, the ClickGuard is told that the content changed.
 * Keyboard focus on a button being hidden is handed to the first button still shown.
 */
#include "ui/planner/FocusCard.h"

#include "app/TodayPage.h"
#include "core/model/FocusTask.h"
#include "ui/planner/PriorityBadge.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/ClickGuard.h"
#include "ui/toolkit/EmptyPlaceholder.h"
#include "ui/toolkit/FocusHandOver.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/Symbols.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace kestrelane {

namespace {

// The card's buttons are large controls; a symbol goes before the text.
ActionButton* cardButton(const QString& text, ButtonRole role = ButtonRole::standard,
                         std::string_view symbol = {}) {
    // Each card button is large, shows a pointing-hand cursor and gets an icon only when a symbol
    // is named.
    auto* button = new ActionButton(text, role);
    button->setCursor(Qt::PointingHandCursor);
    button->setLarge(true);
    if (!symbol.empty()) {
        button->setIcon(symbolIcon(symbol, Tone::primary));
    }
    return button;
}

} // namespace

FocusCard::FocusCard(QWidget* parent)
    : QWidget(parent), card_(new Card), empty_(new Card),
      placeholder_(new EmptyPlaceholder("checkmark.circle.fill", QStringLiteral("Day cleared"),
                                        QStringLiteral("Add a task or choose another day."))),
      heading_(new SymbolLabel("arrow.right.circle.fill", QString(), TextStyle::caption,
                               Tone::secondary)),
      badge_(new PriorityBadge(TaskPriority::normal)),
      title_(new ClampedLabel(QString(), TextStyle::title2, ClampedLabel::allLines)),
      estimate_(new SymbolLabel("clock", QString(), TextStyle::callout, Tone::secondary)),
      elapsed_(new SymbolLabel("stopwatch", QString(), TextStyle::callout, Tone::secondary)),
      pause_(cardButton(QStringLiteral("Pause"), ButtonRole::standard, "pause.fill")),
      done_(cardButton(QStringLiteral("Done"), ButtonRole::prominent, "checkmark")),
      skip_(cardButton(QStringLiteral("Skip"))),
      resume_(cardButton(QStringLiteral("Resume Focus"), ButtonRole::prominent, "play.fill")),
      start_(cardButton(QStringLiteral("Start Focus"), ButtonRole::prominent, "play.fill")),
      edit_(cardButton(QStringLiteral("Edit"))), buttons_{pause_,  done_,  skip_,
                                                          resume_, start_, edit_},
      guard_(new ClickGuard(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    heading_->setWeight(QFont::Bold);
    title_->setTextStyle(TextStyle::title2, QFont::Bold);
    // A right-to-left title keeps to the right, as in the queue below.
    title_->setFollowsTextDirection(true);

    card_->setExpandsToWidth(true);
    QVBoxLayout* content = card_->contentLayout();
    content->setSpacing(16);

    auto* status = new QHBoxLayout;
    status->addWidget(heading_, 0, Qt::AlignVCenter);
    status->addStretch(1);
    status->addWidget(badge_, 0, Qt::AlignVCenter);
    content->addLayout(status);

    content->addWidget(title_);

    auto* details = new QHBoxLayout;
    details->setSpacing(18);
    details->addWidget(estimate_);
    details->addWidget(elapsed_);
    details->addStretch(1);
    content->addLayout(details);

    auto* actions = new QHBoxLayout;
    // The buttons go into the row in buttons_ order, which shownButtons and showFace rely on for
    // left-to-right order; each is also put under the click guard.
    for (QPushButton* button : buttons_) {
        actions->addWidget(button);
        guard_->guard(button);
    }
    actions->addStretch(1);
    content->addLayout(actions);

    empty_->setExpandsToWidth(true);
    empty_->contentLayout()->addWidget(placeholder_);

    // Both cards share one stack; display keeps one of them visible.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(card_);
    stack->addWidget(empty_);

    // Each button asks for the task the card showed when it was clicked (none
    // asks while the card shows none); the model decides what a second click
    // achieves.
    const auto onClick = [this](QPushButton* button, void (FocusCard::*request)()) {
        // The request is a pointer to one of the card's signals, emitted through this->* only
        // while a task is held.
        connect(button, &QPushButton::clicked, this, [this, request] {
            if (task_) {
                emit(this->*request)();
            }
        });
    };
    onClick(done_, &FocusCard::completeRequested);
    onClick(resume_, &FocusCard::resumeRequested);
    onClick(start_, &FocusCard::startRequested);
    onClick(edit_, &FocusCard::editRequested);
    // Pause and Skip emit whether or not the card holds a task.
    connect(pause_, &QPushButton::clicked, this, &FocusCard::pauseRequested);
    connect(skip_, &QPushButton::clicked, this, &FocusCard::skipRequested);
    // Starts out with no task, so the empty card shows.
    display(nullptr);
}

FocusCard::~FocusCard() = default;

void FocusCard::display(const FocusCardFace* face) {
    const FocusTask* task = face ? &face->task : nullptr;
    // Another task under the same buttons is a change under the pointer too.
    if (task_ && (!task || task->id != task_->id)) {
        guard_->contentChanged();
    }
    if (!task) {
        task_.reset();
    } else if (task_) {
        *task_ = *task;
    } else {
        task_ = std::make_unique<FocusTask>(*task);
    }
    card_->setVisible(task_ != nullptr);
    empty_->setVisible(!task_);
    // With no face, the labels and buttons keep their old contents inside the hidden card.
    if (face) {
        showFace(*face);
    }
}

void FocusCard::showFace(const FocusCardFace& face) {
    heading_->setText(face.heading);
    heading_->setSymbol(face.symbol);
    badge_->setPriority(face.task.priority);
    title_->setText(face.title);
    estimate_->setText(face.estimate);
    if (face.elapsed) {
        elapsed_->setText(*face.elapsed);
    }
    elapsed_->setVisible(face.elapsed.has_value());

    // Taken before any visibility changes, to compare with the result afterwards.
    const std::vector<QPushButton*> before = shownButtons();
    const auto offered = [&](FocusCardButton button) {
        return std::find(face.buttons.begin(), face.buttons.end(), button) != face.buttons.end();
    };
    // Listed in buttons_ order, so first below is the leftmost button offered.
    const std::array<std::pair<QPushButton*, bool>, 6> wanted{{
        {pause_, offered(FocusCardButton::pause)},
        {done_, offered(FocusCardButton::done)},
        {skip_, offered(FocusCardButton::skip)},
        {resume_, offered(FocusCardButton::resume)},
        {start_, offered(FocusCardButton::start)},
        {edit_, offered(FocusCardButton::edit)},
    }};
    // The new buttons first: the focus on a button that goes moves to the
    // first of them, not on along the page.
    QPushButton* first = nullptr;
    // Offered buttons are shown before the others are hidden, so the focus handed over lands on a
    // visible button.
    for (const auto& [button, shown] : wanted) {
        if (shown) {
            button->setVisible(true);
            first = first ? first : button;
        }
    }
    for (const auto& [button, shown] : wanted) {
        if (!shown) {
            handOverFocus(button, first);
            button->setVisible(false);
        }
    }
    // Compares the button lists in order: Start and Edit becoming Pause, Done and Skip counts as a
    // change.
    if (shownButtons() != before) {
        guard_->contentChanged();
    }
}

std::vector<QPushButton*> FocusCard::shownButtons() const {
    std::vector<QPushButton*> shown;
    for (QPushButton* button : buttons_) {
        // isHidden reads the button's own flag, so the result holds even while the card or window
        // is hidden.
        if (!button->isHidden()) {
            shown.push_back(button);
        }
    }
    return shown;
}

} // namespace kestrelane
