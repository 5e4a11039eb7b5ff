#include "WeekColumn.h"

#include "AppModel.h"
#include "PlannerFormat.h"
#include "toolkit/DragText.h"
#include "toolkit/Label.h"
#include "toolkit/Symbols.h"
#include "toolkit/Tone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kestrelane {

WeekColumn::WeekColumn(AppModel& model, const WeekTaskCard::Metrics& metrics,
                       std::optional<LocalDay> day, QWidget* parent)
    : QWidget(parent), model_(model), metrics_(metrics), day_(day) {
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
    label_ = new Label(QString(), TextStyle::headline);
    workload_ = new Label(hoursAndMinutesText(0), TextStyle::caption, Tone::secondary);
    openButton_ = new QToolButton;
    openButton_->setAutoRaise(true);
    openButton_->setIcon(symbolIcon("arrow.right", Tone::primary));
    openButton_->setIconSize(QSize(15, 15));
    connect(openButton_, &QToolButton::clicked, this, [this] {
        if (!day_) {
            return;
        }
        model_.setSelectedDay(*day_);
        model_.setDestination(Destination::today);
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

void WeekColumn::setEntries(const std::vector<Entry>& entries) {
    const bool sameShape = entries.size() == placed_.size() &&
                           std::equal(entries.begin(), entries.end(), placed_.begin(),
                                      [](const Entry& e, const Placed& p) {
                                          return e.task->id == p.id && e.lines == p.lines;
                                      });
    if (sameShape) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            placed_[i].task = entries[i].task;
        }
    } else {
        placed_.clear();
        placed_.reserve(entries.size());
        int y = padding + head_->sizeHint().height() + spacing;
        for (const Entry& entry : entries) {
            const int height = metrics_.shapeHeight(entry.lines);
            placed_.push_back({entry.task->id, entry.task, entry.lines, y, height});
            y += height + spacing;
        }
        setFixedHeight(std::max(minimumColumnHeight, y + bottomRoom + padding));
    }
    placeCards();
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
    auto* card = new WeekTaskCard(model_, metrics_, this);
    connect(card, &WeekTaskCard::dragFinished, this, &WeekColumn::placementChanged);
    return card;
}

void WeekColumn::placeCards() {
    // Parked cards whose drag or menu has ended can be reused.
    const auto idle = std::stable_partition(
        parked_.begin(), parked_.end(), [](const WeekTaskCard* card) { return card->isBusy(); });
    spare_.insert(spare_.end(), idle, parked_.end());
    parked_.erase(idle, parked_.end());

    const QRect wanted = visible_.adjusted(0, -overscan, 0, overscan).intersected(rect());
    auto first = placed_.end();
    auto last = placed_.end();
    if (!wanted.isEmpty()) {
        first = std::partition_point(placed_.begin(), placed_.end(), [&](const Placed& p) {
            return p.top + p.height <= wanted.top();
        });
        last = std::partition_point(first, placed_.end(),
                                    [&](const Placed& p) { return p.top <= wanted.bottom(); });
    }

    std::unordered_map<Uuid, WeekTaskCard*> next;
    next.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it) {
        WeekTaskCard* card = takeCard(it->id);
        card->setTask(*it->task, it->lines);
        const QRect geometry(padding, it->top, cardWidth, it->height + WeekTaskCard::shadowRoom);
        if (card->geometry() != geometry) {
            card->setGeometry(geometry);
        }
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
}

void WeekColumn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    if (!day_) {
        fill = withOpacity(toneColor(Tone::primary, palette()), 0.025);
    } else if (overloaded_) {
        fill = withOpacity(toneColor(Tone::orange, palette()), 0.08);
    } else {
        fill = withOpacity(toneColor(Tone::primary, palette()), 0.035);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, fill);
}

void WeekColumn::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit placementChanged();
}

bool WeekColumn::takeDrop(const QMimeData* mime) {
    const std::optional<Uuid> id = droppedTaskID(mime);
    if (!id) {
        return false;
    }
    const std::vector<FocusTask>& tasks = model_.tasks();
    const auto found = std::find_if(tasks.begin(), tasks.end(),
                                    [&](const FocusTask& task) { return task.id == *id; });
    if (found == tasks.end()) {
        return false;
    }
    const FocusTask task = *found;
    if (day_) {
        model_.moveTask(task, *day_);
    } else {
        model_.unscheduleTask(task);
    }
    return true;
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
