#include "ui/planner/TaskEditorView.h"

#include "app/TaskDraft.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/CheckBox.h"
#include "ui/toolkit/ChoicePicker.h"
#include "ui/toolkit/DateTimePicker.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PlaceholderTone.h"
#include "ui/toolkit/Stepper.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimeZone>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <limits>

namespace kestrelane {

namespace {

// Whether `text` holds a run of more than `characters` characters without
// white space.
bool holdsRunLongerThan(const QString& text, qsizetype characters) {
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > characters) {
            return true;
        }
    }
    return false;
}

// A plain-text field that grows with its text from two to five lines, then
// scrolls.
//
// Notes may be of any length (an agent's). Wrapping at word boundaries scans
// a word longer than a line to its end for every line it fills, so a note of
// 200,000 characters without a space would take seconds to lay out, again at
// every key typed: a text holding a run of more than a thousand characters
// without white space wraps anywhere instead.
class GrowingTextEdit final : public QPlainTextEdit {
public:
    static constexpr int minimumLines = 2;
    static constexpr int maximumLines = 5;
    static constexpr qsizetype longestWord = 1000;

    GrowingTextEdit() {
        setTabChangesFocus(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                this, [this] { fit(); });
        // Told before the changed text is laid out.
        connect(document(), &QTextDocument::contentsChange, this, [this] { chooseWrapping(); });
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        // Once the resize is over: resized again within it, the field keeps
        // its text laid out at the width it had before its scroll bar showed,
        // and a word longer than a line runs under the scroll bar.
        QMetaObject::invokeMethod(
            this, [this] { fit(); }, Qt::QueuedConnection);
    }

private:
    void chooseWrapping() {
        const QTextOption::WrapMode mode = holdsRunLongerThan(toPlainText(), longestWord)
                                               ? QTextOption::WrapAnywhere
                                               : QTextOption::WrapAtWordBoundaryOrAnywhere;
        if (wordWrapMode() != mode) {
            setWordWrapMode(mode);
        }
    }

    void fit() {
        // The document's height is its number of laid-out lines.
        const int lines =
            std::clamp(static_cast<int>(document()->documentLayout()->documentSize().height()),
                       minimumLines, maximumLines);
        const QMargins margins = contentsMargins();
        const int height = lines * fontMetrics().lineSpacing() +
                           2 * static_cast<int>(document()->documentMargin()) + margins.top() +
                           margins.bottom() + 2 * frameWidth();
        if (height != this->height() || minimumHeight() != height) {
            setFixedHeight(height);
        }
    }
};

QCheckBox* switchNamed(const QString& text) {
    auto* box = new CheckBox(text);
    box->setCursor(Qt::PointingHandCursor);
    return box;
}

QHBoxLayout* labelled(const QString& text, QWidget* control) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* label = new Label(text, TextStyle::body);
    label->setBuddy(control);
    row->addWidget(label);
    row->addWidget(control);
    control->setAccessibleName(text);
    return row;
}

int clampedToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The picker shows the calendar's wall-clock time whatever the process's own
// time zone: its value is that wall-clock time written as UTC.
QDateTime wallClock(const DateComponents& shown) {
    return QDateTime(QDate(static_cast<int>(shown.year), static_cast<int>(shown.month),
                           static_cast<int>(shown.day)),
                     QTime(shown.hour, shown.minute, shown.second), QTimeZone::utc());
}

QStringList choiceList(const std::vector<std::string>& choices) {
    QStringList list;
    for (const std::string& choice : choices) {
        list << qtext(choice);
    }
    return list;
}

} // namespace

TaskEditorView::TaskEditorView(const FocusTask& task, std::vector<DomainGroup> groups, Save onSave,
                               std::function<void()> dismiss, Instant now, const Calendar& calendar,
                               QWidget* parent)
    : QWidget(parent), draft_(std::make_unique<TaskDraft>(TaskDraft::of(task, now, calendar))),
      groups_(std::move(groups)), onSave_(std::move(onSave)), dismiss_(std::move(dismiss)),
      title_(new QLineEdit), notes_(new GrowingTextEdit),
      priority_(
          new ChoicePicker(QStringLiteral("Priority"), choiceList(TaskDraft::priorityChoices()))),
      estimate_(new Stepper(TaskDraft::minimumEstimate, TaskDraft::maximumEstimate,
                            TaskDraft::estimateStep,
                            [](int minutes) { return qtext(TaskDraft::estimateText(minutes)); })),
      timeSpent_(new Stepper(0, TaskDraft::maximumTimeSpent, TaskDraft::timeSpentStep,
                             [](int minutes) { return qtext(TaskDraft::timeSpentText(minutes)); })),
      schedule_(switchNamed(QStringLiteral("Schedule a start time"))), startRow_(new QWidget),
      startPicker_(new DateTimePicker), startNote_(new Label(QString(), TextStyle::footnote)),
      remind_(switchNamed(QStringLiteral("Remind me"))), reminderOptions_(new QWidget),
      tenMinutes_(switchNamed(QStringLiteral("10 minutes before"))),
      overdue_(switchNamed(QStringLiteral("Once when overdue"))),
      blocking_(new ChoicePicker(QStringLiteral("Website blocking"),
                                 choiceList(TaskDraft::blockingChoices(groups_)))),
      cancel_(new ActionButton(QStringLiteral("Cancel"))),
      save_(new ActionButton(QStringLiteral("Save"), ButtonRole::prominent)) {
    setFixedWidth(formWidth);

    auto* heading = new Label(QStringLiteral("Task details"), TextStyle::title2);
    heading->setTextStyle(TextStyle::title2, QFont::Bold);

    PlaceholderTone::apply(title_);
    title_->setPlaceholderText(QStringLiteral("Task title"));
    // A title may be of any length (an agent's): a field's default limit
    // would cut it at 32,767 characters, and a save would store it cut.
    title_->setMaxLength(std::numeric_limits<int>::max());
    title_->setAccessibleName(QStringLiteral("Task title"));
    title_->setFont(textStyleFont(TextStyle::title3));
    PlaceholderTone::apply(notes_);
    notes_->setPlaceholderText(QStringLiteral("Notes"));
    notes_->setAccessibleName(QStringLiteral("Notes"));

    // Named by what they set; their labels are their values' texts.
    estimate_->setName(QStringLiteral("Estimate"));
    timeSpent_->setName(QStringLiteral("Time spent"));

    auto* sizes = new QHBoxLayout;
    sizes->addLayout(labelled(QStringLiteral("Priority"), priority_));
    sizes->addSpacing(12);
    // The estimate's value alone ("25 min") would not say what it is.
    sizes->addLayout(labelled(QStringLiteral("Estimate"), estimate_));
    sizes->addStretch(1);

    const QLocale locale{qtext(calendar.localeID())};
    startPicker_->setTimeSpec(Qt::UTC);
    startPicker_->setLocale(locale);
    startPicker_->setDisplayFormat(locale.dateTimeFormat(QLocale::ShortFormat));
    startPicker_->setCalendarPopup(true);
    auto* startLayout = labelled(QStringLiteral("Start"), startPicker_);
    startLayout->addStretch(1);
    // Under the picker, on a night the clocks change: which of two equal
    // times it shows, or where a skipped one went.
    startNote_->setWrapping(true);
    auto* startColumn = new QVBoxLayout(startRow_);
    startColumn->setContentsMargins(0, 0, 0, 0);
    startColumn->setSpacing(4);
    startColumn->addLayout(startLayout);
    startColumn->addWidget(startNote_);

    auto* options = new QVBoxLayout(reminderOptions_);
    options->setContentsMargins(22, 0, 0, 0);
    options->setSpacing(spacing);
    options->addWidget(tenMinutes_);
    options->addWidget(overdue_);

    blocking_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* blockingRow = labelled(QStringLiteral("Website blocking"), blocking_);
    blockingRow->addStretch(1);

    // Return in the title presses "Save", the sheet's main button (in the
    // notes it breaks the line); no other button is a default.
    cancel_->setAutoDefault(false);
    save_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(save_);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(padding, padding, padding, padding);
    form->setSpacing(spacing);
    form->addWidget(heading);
    form->addWidget(title_);
    form->addWidget(notes_);
    form->addLayout(sizes);
    form->addWidget(timeSpent_);
    form->addWidget(schedule_);
    form->addWidget(startRow_);
    form->addWidget(remind_);
    form->addWidget(reminderOptions_);
    form->addLayout(blockingRow);
    form->addLayout(buttons);

    // Every control reads and writes the working copy only.
    title_->setText(qtext(draft_->task.title));
    // A long title shows its start, not its end scrolled into view.
    title_->setCursorPosition(0);
    notes_->setPlainText(qtext(draft_->task.notes));
    startPicker_->setDateTime(wallClock(draft_->shownStart()));
    timeSpent_->setValue(clampedToInt(draft_->actualMinutes));
    // A group that no longer exists shows no entry until one is picked.
    blocking_->setCurrentIndex(draft_->blockingIndex(groups_));

    // Every change reaches the working copy, however it was made (typing,
    // a click, a key, assistive technology); showDraft() showing the working
    // copy's own values writes nothing back.
    connect(title_, &QLineEdit::textChanged, this, [this](const QString& text) {
        std::string title = text.toStdString();
        if (title != draft_->task.title) {
            draft_->task.title = std::move(title);
            showDraft();
        }
    });
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        std::string notes = notes_->toPlainText().toStdString();
        if (notes != draft_->task.notes) {
            draft_->task.notes = std::move(notes);
        }
    });
    connect(priority_, &QComboBox::currentIndexChanged, this,
            [this](int index) { draft_->pickPriority(index); });
    connect(estimate_, &Stepper::valueChanged, this, [this](int minutes) {
        // A refresh showing the unset estimate as 25 leaves it unset.
        if (minutes != clampedToInt(draft_->shownEstimate())) {
            draft_->task.estimatedMinutes = minutes;
        }
    });
    connect(timeSpent_, &Stepper::valueChanged, this, [this](int minutes) {
        if (minutes != clampedToInt(draft_->actualMinutes)) {
            draft_->actualMinutes = minutes;
        }
    });
    connect(schedule_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != draft_->hasStart) {
            draft_->hasStart = on;
            showDraft();
        }
    });
    connect(startPicker_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& wall) {
        const QDate date = wall.date();
        draft_->pickStart({date.year(), date.month(), date.day()}, wall.time().hour(),
                          wall.time().minute());
        showDraft();
    });
    connect(remind_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != draft_->remindMe()) {
            draft_->setRemindMe(on);
            showDraft();
        }
    });
    connect(tenMinutes_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != draft_->tenMinutesBefore()) {
            draft_->setTenMinutesBefore(on);
            showDraft();
        }
    });
    connect(overdue_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != draft_->whenOverdue()) {
            draft_->setWhenOverdue(on);
            showDraft();
        }
    });
    // -1 is the entry-less display of a group that no longer exists: it is
    // not a choice, and picks nothing.
    connect(blocking_, &QComboBox::currentIndexChanged, this,
            [this](int index) { draft_->pickBlocking(groups_, index); });
    connect(title_, &QLineEdit::returnPressed, this, [this] {
        if (save_->isEnabled()) {
            save_->click();
        }
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { dismiss_(); });
    connect(save_, &QPushButton::clicked, this, &TaskEditorView::save);
    showDraft();
}

TaskEditorView::~TaskEditorView() = default;

void TaskEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    alignTitleWithNotes();
}

void TaskEditorView::alignTitleWithNotes() {
    // Where each field draws its first character (the middle of a cursor
    // before it), from the field's own left edge; both fields span the form.
    title_->setTextMargins(0, 0, 0, 0);
    const int cursor = title_->cursorPosition();
    title_->setCursorPosition(0);
    const int titleStart = title_->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    title_->setCursorPosition(cursor);
    QTextCursor start(notes_->document());
    const int notesStart =
        notes_->viewport()->mapTo(notes_, notes_->cursorRect(start).center()).x();
    const int left = std::max(0, notesStart - titleStart);
    title_->setTextMargins(left, 0, left, 0);
}

void TaskEditorView::showDraft() {
    priority_->setCurrentIndex(draft_->priorityIndex());
    estimate_->setValue(clampedToInt(draft_->shownEstimate()));
    schedule_->setChecked(draft_->hasStart);
    startRow_->setVisible(draft_->hasStart);
    const QString note = qtext(draft_->startNote());
    if (note != startNote_->text()) {
        startNote_->setText(note);
        startNote_->setTone(draft_->startReading == WallClockReading::movedForward
                                ? Tone::orange
                                : Tone::secondary);
        // Read with the field, and announced when it changes (Qt 6.4 tells
        // assistive technology of no new description by itself).
        startPicker_->setAccessibleDescription(note);
        QAccessibleEvent event(startPicker_, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    startNote_->setVisible(!note.isEmpty());
    remind_->setChecked(draft_->remindMe());
    reminderOptions_->setVisible(draft_->remindMe());
    tenMinutes_->setChecked(draft_->tenMinutesBefore());
    overdue_->setChecked(draft_->whenOverdue());
    save_->setEnabled(draft_->canSave());
}

void TaskEditorView::save() {
    if (saved_ || !draft_->canSave()) {
        return;
    }
    saved_ = true;
    onSave_(draft_->edited(), draft_->timeSpent());
    dismiss_();
}

} // namespace kestrelane
