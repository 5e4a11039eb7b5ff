#include "ui/planner/WeekColumn.h"

#include "app/PlannerFormat.h"
#include "core/model/FocusTask.h"
#include "ui/planner/RoundedFill.h"
#include "ui/planner/WeekRequests.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/DragText.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/Tone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrelane {

WeekColumn::WeekColumn(std::shared_ptr<const WeekRequests> requests,
                       const WeekCardDelegate::Metrics& metrics, std::optional<LocalDay> day,
                       QWidget* parent)
    : QWidget(parent), requests_(std::move(requests)), day_(day) {
    setAcceptDrops(true);
    setFixedWidth(columnWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    QWidget* head = day_ ? buildDayHead() : buildUnscheduledHead();
    head->setContentsMargins(padding, 0, padding, 0);

    list_ = new RowListView;
    rows_ = new WeekCards(list_);
    auto* delegate = new WeekCardDelegate(metrics, list_);
    list_->setRows(rows_, delegate);
    connect(delegate, &WeekCardDelegate::titleMeasured, this, [this](const Uuid& id, int lines) {
        if (requests_->titleMeasured) {
            requests_->titleMeasured(id, lines);
        }
    });
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    // A drop on a card is a drop on the column.
    list_->setAcceptDrops(false);
    list_->viewport()->setAcceptDrops(false);
    list_->setFixedSize(cardWidth, 0);
    if (!day_) {
        list_->setAccessibleName(QStringLiteral("Unscheduled"));
    }
    connect(list_, &RowListView::rowPressed, this, [this](const QModelIndex& index) {
        if (requests_->openEditor) {
            requests_->openEditor(rows_->rowAt(index.row()).task);
        }
    });
    connect(list_, &RowListView::controlPressed, this,
            [this](const QModelIndex& index, int) { openMoveMenu(index.row()); });

    // The cards scroll beneath the head. Their canvas is as wide as the
    // column, padding included: a scroll bar, where one shows, covers the
    // padding on its side rather than narrowing the cards.
    auto* canvas = new QWidget;
    canvas->setMinimumWidth(columnWidth);
    auto* cardsStack = new QVBoxLayout(canvas);
    cardsStack->setContentsMargins(padding, 0, padding, bottomRoom);
    cardsStack->setSpacing(0);
    cardsStack->addWidget(list_);
    cardsStack->addStretch(1);
    cardsArea_ = new QScrollArea;
    cardsArea_->setFrameShape(QFrame::NoFrame);
    cardsArea_->setWidgetResizable(true);
    cardsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards take the keyboard focus, and the area follows them.
    cardsArea_->setFocusPolicy(Qt::NoFocus);
    cardsArea_->setWidget(canvas);
    // The column's fill shows through (setWidget() made the canvas fill
    // itself).
    canvas->setAutoFillBackground(false);
    cardsArea_->viewport()->setAutoFillBackground(false);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, padding, 0, padding);
    stack->setSpacing(spacing);
    stack->addWidget(head);
    stack->addWidget(cardsArea_, 1);
    setCards({});
}

QWidget* WeekColumn::buildDayHead() {
    auto* head = new QWidget;
    // Starts at the leading edge whatever the direction of the day's name.
    label_ = new ClampedLabel(QString(), TextStyle::headline, 1);
    workload_ = new Label(hoursAndMinutesText(0), TextStyle::caption, Tone::secondary);
    openButton_ = new QToolButton;
    openButton_->setAutoRaise(true);
    applyOpenArrow();
    openButton_->setIconSize(QSize(15, 15));
    connect(openButton_, &QToolButton::clicked, this, [this] {
        if (!day_ || !requests_->openDay) {
            return;
        }
        requests_->openDay(*day_);
    });

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(label_);
    texts->addWidget(workload_);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(texts, 1);
    row->addWidget(openButton_, 0, Qt::AlignVCenter);
    return head;
}

QWidget* WeekColumn::buildUnscheduledHead() {
    auto* head = new QWidget;
    auto* texts = new QVBoxLayout(head);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    label_ = new Label(QStringLiteral("Unscheduled"), TextStyle::headline);
    texts->addWidget(label_);
    texts->addWidget(
        new Label(QStringLiteral("Choose when to do it"), TextStyle::caption, Tone::secondary));
    return head;
}

void WeekColumn::setDay(const WeekDayHead& head) {
    day_ = head.day;
    label_->setText(head.label);
    if (openButton_->accessibleName() != head.openName) {
        openButton_->setAccessibleName(head.openName);
        openButton_->setToolTip(head.openName.toHtmlEscaped());
    }
    list_->setAccessibleName(head.label);
}

void WeekColumn::setWorkload(const WeekDayLoad& load) {
    workload_->setText(load.workload);
    workload_->setTone(load.overloaded ? Tone::orange : Tone::secondary);
    if (load.overloaded != overloaded_) {
        overloaded_ = load.overloaded;
        update();
    }
}

void WeekColumn::setCards(std::vector<WeekCard> cards) {
    rows_->setRows(std::move(cards));
    // The list takes the height its cards do, and scrolls in the column.
    const int cardsHeight = list_->heightForWidth(cardWidth);
    if (list_->height() != cardsHeight) {
        list_->setFixedHeight(cardsHeight);
    }
}

std::vector<Uuid> WeekColumn::taskIDs() const {
    std::vector<Uuid> ids;
    ids.reserve(rows_->rows().size());
    for (const WeekCard& card : rows_->rows()) {
        ids.push_back(card.task.id);
    }
    return ids;
}

std::optional<int> WeekColumn::rowOf(const Uuid& id) const {
    return rows_->rowOf(id);
}

bool WeekColumn::focusCard(const Uuid& id) {
    const std::optional<int> row = rows_->rowOf(id);
    if (!row) {
        return false;
    }
    list_->focusRow(*row, -1, Qt::OtherFocusReason);
    return true;
}

void WeekColumn::openMoveMenu(int row) {
    if (row < 0 || row >= rows_->rowCount()) {
        return;
    }
    if (!moveMenu_) {
        // Owned by the list: it goes with the column.
        moveMenu_ = new QMenu(list_);
        moveMenu_->setFont(textStyleFont(TextStyle::caption));
        // An entry chosen through assistive technology is triggered without
        // the menu closing by itself.
        connect(moveMenu_, &QMenu::triggered, moveMenu_, &QMenu::hide);
    }
    if (moveMenu_->isVisible()) {
        moveMenu_->hide();
    }
    const QModelIndex index = rows_->index(row, 0);
    fillMoveMenu(rows_->rowAt(row).task);
    list_->setOpenMenu(index, 0, moveMenu_);
    // Below the "Move" pull-down, starting at its leading edge; shown with
    // popup(), never in an event loop of its own, so the page keeps running
    // (and may go) while it is open.
    const QRect move = list_->controlRect(index, 0);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    QPoint at =
        list_->viewport()->mapToGlobal(rightToLeft ? move.bottomRight() : move.bottomLeft());
    if (rightToLeft) {
        at.rx() -= moveMenu_->sizeHint().width() - 1;
    }
    moveMenu_->popup(at);
    // Opened from the keyboard (or by assistive technology), it starts on
    // the first entry that moves the card; a click leaves the pointer to
    // choose.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        const QList<QAction*> actions = moveMenu_->actions();
        const auto first = std::find_if(actions.begin(), actions.end(),
                                        [](const QAction* action) { return action->isEnabled(); });
        if (first != actions.end()) {
            moveMenu_->setActiveAction(*first);
        }
    }
}

void WeekColumn::fillMoveMenu(const FocusTask& task) {
    moveMenu_->clear();
    if (!requests_->destinations) {
        return;
    }
    // Each entry moves the task as the card showed it when the menu opened.
    const std::shared_ptr<const WeekRequests> requests = requests_;
    const auto shown = std::make_shared<const FocusTask>(task);
    for (const MoveEntry& entry : moveEntries(requests->destinations(), task.plannedDay)) {
        QAction* action = moveMenu_->addAction(mnemonicSafe(entry.label));
        if (entry.current) {
            // Where the card is: marked, and no move.
            action->setCheckable(true);
            action->setChecked(true);
            action->setEnabled(false);
        } else if (entry.day) {
            connect(action, &QAction::triggered, this,
                    [requests, shown, day = *entry.day] { requests->move(*shown, day); });
        } else {
            connect(action, &QAction::triggered, this,
                    [requests, shown] { requests->unschedule(*shown); });
        }
    }
}

void WeekColumn::applyOpenArrow() {
    if (openButton_) {
        openButton_->setIcon(
            symbolIcon(symbolForDirection("arrow.right", layoutDirection()), Tone::primary));
    }
}

void WeekColumn::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        applyOpenArrow();
    }
}

void WeekColumn::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QColor fill;
    if (!day_) {
        fill = withOpacity(toneColor(Tone::primary, palette()), 0.025);
    } else if (overloaded_) {
        fill = withOpacity(toneColor(Tone::orange, palette()), 0.08);
    } else {
        fill = withOpacity(toneColor(Tone::primary, palette()), 0.035);
    }
    // A column can be thousands of points tall: only the part being painted
    // is filled, its rounded ends only where they show.
    const QRect exposed = event->rect();
    const int reach = 2 * static_cast<int>(radius);
    const int top = exposed.top() > reach ? exposed.top() - reach : 0;
    const int bottom = std::min(height(), exposed.bottom() + 1 + reach);
    fillRoundedRect(painter, QRectF(0, top, width(), bottom - top), radius, fill);
}

bool WeekColumn::takeDrop(const QMimeData* mime) {
    const std::optional<Uuid> id = droppedTaskID(mime);
    if (!id) {
        return false;
    }
    return requests_->takeTask && requests_->takeTask(*id, day_);
}

void WeekColumn::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void WeekColumn::dragMoveEvent(QDragMoveEvent* event) {
    // No highlight: the column only tells whether the text could be a task.
    if (droppedTaskID(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void WeekColumn::dropEvent(QDropEvent* event) {
    // Reported as taken at once; the model's move runs afterwards.
    if (takeDrop(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

} // namespace kestrelane
