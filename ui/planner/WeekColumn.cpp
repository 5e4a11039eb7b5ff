#include "WeekColumn.h"

#include "PlannerFormat.h"
#include "RoundedFill.h"
#include "WeekRequests.h"
#include "model/FocusTask.h"
#include "toolkit/ClampedLabel.h"
#include "toolkit/DragText.h"
#include "toolkit/Label.h"
#include "toolkit/ScreenOrder.h"
#include "toolkit/Symbols.h"
#include "toolkit/Tone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrelane {

WeekColumn::WeekColumn(std::shared_ptr<const WeekRequests> requests,
                       const WeekTaskCard::Metrics& metrics, LineCounter lines,
                       std::optional<LocalDay> day, QWidget* parent)
    : QWidget(parent), requests_(std::move(requests)), metrics_(metrics), lines_(std::move(lines)),
      day_(day) {
    setAcceptDrops(true);
    setFixedWidth(columnWidth);
    head_ = day_ ? buildDayHead() : buildUnscheduledHead();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(0);
    stack->addWidget(head_);
    stack->addStretch(1);
    setFixedHeight(minimumColumnHeight);
}

QWidget* WeekColumn::buildDayHead() {
    auto* head = new QWidget;
    // Starts at the leading edge whatever the direction of the day's name.
    label_ = new ClampedLabel(QString(), TextStyle::headline, 1);
    workload_ = new Label(hoursAndMinutesText(0), TextStyle::caption, Tone::secondary);
    openButton_ = new QToolButton;
    openButton_->setAutoRaise(true);
    openButton_->setIcon(symbolIcon("arrow.right", Tone::primary));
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

void WeekColumn::setDay(const LocalDay& day, const QString& label) {
    day_ = day;
    label_->setText(label);
    const QString open = QStringLiteral("Open ") + label;
    if (openButton_->accessibleName() != open) {
        openButton_->setAccessibleName(open);
        openButton_->setToolTip(open.toHtmlEscaped());
    }
}

void WeekColumn::setWorkload(std::int64_t minutes, bool overloaded) {
    workload_->setText(hoursAndMinutesText(minutes));
    workload_->setTone(overloaded ? Tone::orange : Tone::secondary);
    if (overloaded != overloaded_) {
        overloaded_ = overloaded;
        update();
    }
}

void WeekColumn::setTasks(const std::vector<const FocusTask*>& tasks) {
    // As far down as before, so that the estimated height stays put.
    const std::size_t wasMeasured = measured_;
    placed_.clear();
    placed_.reserve(tasks.size());
    for (const FocusTask* task : tasks) {
        placed_.push_back({task->id, task});
    }
    measured_ = 0;
    measuredHeights_ = 0;
    while (measured_ < std::min(wasMeasured, placed_.size())) {
        measureThrough(nextTop());
    }
    placeCards();
}

int WeekColumn::nextTop() const {
    if (measured_ == 0) {
        return padding + head_->sizeHint().height() + spacing;
    }
    const Placed& last = placed_[measured_ - 1];
    return last.top + last.height + spacing;
}

void WeekColumn::measureThrough(int y) {
    int top = nextTop();
    while (measured_ < placed_.size() && top <= y) {
        Placed& placed = placed_[measured_];
        placed.lines = lines_(*placed.task);
        placed.top = top;
        placed.height = metrics_.shapeHeight(placed.lines);
        top += placed.height + spacing;
        measuredHeights_ += placed.height;
        ++measured_;
    }
}

void WeekColumn::updateHeight() {
    const auto rest = static_cast<std::int64_t>(placed_.size() - measured_);
    const std::int64_t average = measured_ > 0
                                     ? measuredHeights_ / static_cast<std::int64_t>(measured_)
                                     : metrics_.shapeHeight(1);
    const std::int64_t bottom = nextTop() + rest * (average + spacing) + bottomRoom + padding;
    // Within what a widget may be (a column of hundreds of thousands of cards).
    const int height =
        static_cast<int>(std::clamp<std::int64_t>(bottom, minimumColumnHeight, QWIDGETSIZE_MAX));
    if (height != this->height()) {
        setFixedHeight(height);
    }
}

void WeekColumn::setVisibleRect(const QRect& visible) {
    visible_ = visible;
    placeCards();
}

std::vector<Uuid> WeekColumn::taskIDs() const {
    std::vector<Uuid> ids;
    ids.reserve(placed_.size());
    for (const Placed& placed : placed_) {
        ids.push_back(placed.id);
    }
    return ids;
}

WeekTaskCard* WeekColumn::card(const Uuid& id) const {
    const auto found = shown_.find(id);
    return found == shown_.end() ? nullptr : found->second;
}

WeekTaskCard* WeekColumn::takeCard(const Uuid& id) {
    if (const auto found = shown_.find(id); found != shown_.end()) {
        WeekTaskCard* card = found->second;
        shown_.erase(found);
        return card;
    }
    const auto parked = std::find_if(parked_.begin(), parked_.end(), [&](const WeekTaskCard* card) {
        return card->task().id == id;
    });
    if (parked != parked_.end()) {
        WeekTaskCard* card = *parked;
        parked_.erase(parked);
        return card;
    }
    if (!spare_.empty()) {
        WeekTaskCard* card = spare_.back();
        spare_.pop_back();
        return card;
    }
    auto* card = new WeekTaskCard(requests_, metrics_, this);
    connect(card, &WeekTaskCard::dragFinished, this, &WeekColumn::cardDragFinished);
    return card;
}

void WeekColumn::placeCards() {
    placing_.run([this] { placeCardsOnce(); });
}

void WeekColumn::placeCardsOnce() {
    // Parked cards whose drag or menu has ended can be reused.
    const auto idle = std::stable_partition(
        parked_.begin(), parked_.end(), [](const WeekTaskCard* card) { return card->isBusy(); });
    spare_.insert(spare_.end(), idle, parked_.end());
    parked_.erase(idle, parked_.end());

    const bool onScreen = visible_.left() < width() && visible_.right() >= 0 && !visible_.isEmpty();
    const QRect wanted = visible_.adjusted(0, -overscan, 0, overscan);
    if (onScreen) {
        measureThrough(wanted.bottom());
    }
    updateHeight();
    const auto measuredEnd = placed_.begin() + static_cast<std::ptrdiff_t>(measured_);
    auto first = measuredEnd;
    auto last = measuredEnd;
    if (onScreen) {
        first = std::partition_point(placed_.begin(), measuredEnd, [&](const Placed& p) {
            return p.top + p.height <= wanted.top();
        });
        last = std::partition_point(first, measuredEnd,
                                    [&](const Placed& p) { return p.top <= wanted.bottom(); });
    }

    std::unordered_map<Uuid, WeekTaskCard*> next;
    next.reserve(static_cast<std::size_t>(last - first));
    std::vector<QWidget*> shownOrder{head_};
    shownOrder.reserve(static_cast<std::size_t>(last - first) + 1);
    for (auto it = first; it != last; ++it) {
        WeekTaskCard* card = takeCard(it->id);
        shownOrder.push_back(card);
        card->setTask(*it->task, it->lines);
        const QRect geometry(padding, it->top, cardWidth, it->height + WeekTaskCard::shadowRoom);
        if (card->geometry() != geometry) {
            card->setGeometry(geometry);
        }
        // Laid out now rather than at the next turn, so that the card is
        // painted once, complete.
        card->layout()->activate();
        if (card->isHidden()) {
            card->show();
        }
        next.emplace(it->id, card);
    }
    for (const auto& [id, card] : shown_) {
        card->hide();
        (card->isBusy() ? parked_ : spare_).push_back(card);
    }
    shown_ = std::move(next);
    // Reused cards are read and tabbed through top to bottom.
    keepScreenOrder(shownOrder);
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
