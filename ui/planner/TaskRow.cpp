#include "ui/planner/TaskRow.h"

#include "app/TodayPage.h"
#include "core/model/FocusTask.h"
#include "ui/planner/PriorityBadge.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/DragText.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/StaleHover.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/Symbols.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelane {

namespace {

QToolButton* plainIconButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    return button;
}

// A row for assistive technology: a group named by its task, which a
// reorderable row can move up or down.
class TaskRowAccessible final : public QAccessibleWidget {
public:
    explicit TaskRowAccessible(TaskRow* row) : QAccessibleWidget(row, QAccessible::Grouping) {}

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (row()->isReorderable()) {
            names << TaskRow::moveUpAction() << TaskRow::moveDownAction();
        }
        return names;
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (row()->isReorderable() && name == TaskRow::moveUpAction()) {
            return {QKeySequence(TaskRow::moveUpKey).toString(QKeySequence::NativeText)};
        }
        if (row()->isReorderable() && name == TaskRow::moveDownAction()) {
            return {QKeySequence(TaskRow::moveDownKey).toString(QKeySequence::NativeText)};
        }
        return QAccessibleWidget::keyBindingsForAction(name);
    }
    void doAction(const QString& name) override {
        if (row()->isReorderable() && name == TaskRow::moveUpAction()) {
            emit row()->moveRequested(-1);
        } else if (row()->isReorderable() && name == TaskRow::moveDownAction()) {
            emit row()->moveRequested(1);
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    TaskRow* row() const { return static_cast<TaskRow*>(widget()); }
};

QAccessibleInterface* accessibleRow(const QString&, QObject* object) {
    if (auto* row = qobject_cast<TaskRow*>(object)) {
        return new TaskRowAccessible(row);
    }
    return nullptr;
}

} // namespace

TaskRow::TaskRow(bool reorderable, QWidget* parent)
    : TintedPanel(cornerRadius, fillOpacity, parent), reorderable_(reorderable),
      task_(std::make_unique<FocusTask>()) {
    QAccessible::installFactory(accessibleRow);
    // As tall as its title needs at the row's width: the size hint measures
    // the title at another width, so it must not cap the height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // Made inside the row, in the order they are shown (and read): a widget
    // that its layout moves into the row resolves its palette and font again,
    // which a day of hundreds of rows feels.
    if (reorderable_) {
        handle_ = new SymbolImage("line.3.horizontal", 16, Tone::tertiary, this);
    }
    done_ = plainIconButton(this);
    // Wraps onto as many lines as the title needs, a word too long for a
    // line (a pasted address) anywhere within it.
    title_ = new ClampedLabel(QString(), TextStyle::body, ClampedLabel::allLines, this);
    // A right-to-left title keeps to the right, as it would in a
    // right-to-left window.
    title_->setFollowsTextDirection(true);
    badge_ = new PriorityBadge(TaskPriority::normal, this);
    minutes_ = new Label(QString(), TextStyle::caption, Tone::secondary, this);
    edit_ = plainIconButton(this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(12);
    if (reorderable_) {
        handle_->setAccessibleName(QStringLiteral("Drag to reprioritize"));
        handle_->setCursor(Qt::OpenHandCursor);
        row->addWidget(handle_, 0, Qt::AlignVCenter);
        setAcceptDrops(true);
        // What a drag does, from the keyboard: while the focus is in the row.
        for (const auto& [key, step] : {std::pair{moveUpKey, -1}, std::pair{moveDownKey, 1}}) {
            auto* shortcut = new QShortcut(QKeySequence(key), this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, step = step] { emit moveRequested(step); });
        }
        // Shown over the row, and read as its description.
        setToolTip(queueMoveHint(QKeySequence(moveUpKey).toString(QKeySequence::NativeText),
                                 QKeySequence(moveDownKey).toString(QKeySequence::NativeText))
                       .toHtmlEscaped());
    }
    row->addWidget(done_, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    text->addWidget(title_);
    details_ = new QHBoxLayout;
    details_->setSpacing(8);
    details_->addWidget(badge_, 0, Qt::AlignVCenter);
    details_->addWidget(minutes_, 0, Qt::AlignVCenter);
    details_->addStretch(1);
    text->addLayout(details_);
    row->addLayout(text, 1);

    row->addWidget(edit_, 0, Qt::AlignVCenter);

    connect(done_, &QToolButton::clicked, this, &TaskRow::completeRequested);
    connect(edit_, &QToolButton::clicked, this, &TaskRow::editRequested);
}

TaskRow::~TaskRow() = default;

void TaskRow::placeDetail(QWidget* detail, QWidget* previous) {
    details_->insertWidget(details_->indexOf(previous) + 1, detail, 0, Qt::AlignVCenter);
    detail->stackUnder(edit_);
}

void TaskRow::display(const QueueRow& row) {
    const FocusTask& task = row.task;
    const bool completed = row.completed;
    if (completed && !focused_) {
        focused_ =
            new SymbolLabel("stopwatch.fill", QString(), TextStyle::caption, Tone::secondary, this);
        placeDetail(focused_, minutes_);
        if (bell_) {
            focused_->stackUnder(bell_);
        }
    }
    if (focused_) {
        focused_->setVisible(row.focused.has_value());
        if (row.focused) {
            focused_->setText(*row.focused);
        }
    }
    if (shown_ && task == *task_) {
        return;
    }
    const bool wasCompleted = shown_ && task_->status == TaskStatus::completed;
    const bool retitled = !shown_ || task.title != task_->title;
    *task_ = task;

    if (retitled) {
        title_->setText(row.title);
        // The row reads as one group named by its task.
        setAccessibleName(row.title);
        edit_->setAccessibleName(row.editName);
    }
    // Named after the title, and for what it does or shows.
    if (done_->accessibleName() != row.doneName) {
        done_->setAccessibleName(row.doneName);
    }
    if (!shown_ || completed != wasCompleted) {
        // The check mark shows the row's state on its disabled button: not
        // faded as a disabled action is.
        done_->setIcon(completed ? stateSymbolIcon("checkmark.circle.fill", Tone::secondary)
                                 : symbolIcon("circle", Tone::primary));
        done_->setEnabled(!completed);
        edit_->setIcon(symbolIcon("ellipsis", completed ? Tone::secondary : Tone::primary));
        QFont font = title_->font();
        font.setStrikeOut(completed);
        title_->setFont(font);
        title_->setTone(completed ? Tone::secondary : Tone::primary);
    }
    badge_->setPriority(task.priority);
    if (row.estimate) {
        minutes_->setText(*row.estimate);
    }
    minutes_->setVisible(row.estimate.has_value());
    if (row.reminderOn && !bell_) {
        bell_ =
            new SymbolImage("bell.fill", QFontMetrics(textStyleFont(TextStyle::caption)).ascent(),
                            Tone::secondary, this);
        bell_->setAccessibleName(QStringLiteral("Reminder on"));
        placeDetail(bell_, focused_ ? static_cast<QWidget*>(focused_) : minutes_);
    }
    if (bell_) {
        bell_->setVisible(row.reminderOn);
    }
    shown_ = true;
}

// ---- Drag source ------------------------------------------------------------------

void TaskRow::mousePressEvent(QMouseEvent* event) {
    if (reorderable_ && event->button() == Qt::LeftButton) {
        pressedAt_ = event->position().toPoint();
        event->accept();
        return;
    }
    TintedPanel::mousePressEvent(event);
}

void TaskRow::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *pressedAt_).manhattanLength() >=
            QApplication::startDragDistance()) {
        startDrag();
        return;
    }
    TintedPanel::mouseMoveEvent(event);
}

void TaskRow::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    TintedPanel::mouseReleaseEvent(event);
}

void TaskRow::startDrag() {
    const QPoint hotSpot = *pressedAt_;
    pressedAt_.reset();
    auto* drag = new QDrag(this);
    drag->setMimeData(taskDragData(task_->id));
    // The preview is the row as it looks.
    drag->setPixmap(grab());
    drag->setHotSpot(hotSpot);
    dragging_ = true;
    // exec() runs its own event loop: the page keeps updating meanwhile and
    // keeps this row alive until the drag ends (see TaskQueue).
    QPointer<TaskRow> self(this);
    QPointer<QWidget> page(window());
    drag->exec(Qt::MoveAction);
    // The pointer left rows during the drag without their knowing.
    clearStaleHover(page);
    if (self) {
        dragging_ = false;
        emit dragFinished();
    }
}

// ---- Drop destination -------------------------------------------------------------

// Any text may hover (no highlight); what it holds is judged on the drop.
void TaskRow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
    }
}

void TaskRow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
    }
}

void TaskRow::dropEvent(QDropEvent* event) {
    const std::optional<Uuid> dropped = droppedTaskID(event->mimeData());
    if (!dropped || *dropped == task_->id) {
        event->ignore();
        return;
    }
    // Accepted at once; the model decides whether anything moves.
    event->acceptProposedAction();
    emit reorderRequested(*dropped);
}

} // namespace kestrelane
