#include "WeekView.h"

#include "AppModel.h"
#include "PlannerTitle.h"
#include "WeekColumn.h"
#include "WeekRequests.h"
#include "model/FocusTask.h"
#include "model/PersistedState.h"
#include "planning/WeekPlan.h"
#include "store/TaskStoreSnapshot.h"
#include "toolkit/ClampedLabel.h"
#include "toolkit/Label.h"
#include "toolkit/UpdateCoalescer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace kestrelane {

namespace {

constexpr int sideMargin = 26;
constexpr int columnSpacing = 12;

std::vector<const FocusTask*> pointersTo(const std::vector<FocusTask>& tasks) {
    std::vector<const FocusTask*> pointers;
    pointers.reserve(tasks.size());
    for (const FocusTask& task : tasks) {
        pointers.push_back(&task);
    }
    return pointers;
}

} // namespace

WeekView::WeekView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), requests_(makeRequests()),
      metrics_(WeekTaskCard::Metrics::measure()) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(18);
    page->addWidget(buildHeader());

    row_ = new QWidget;
    auto* columns = new QHBoxLayout(row_);
    columns->setContentsMargins(sideMargin, 0, sideMargin, sideMargin);
    columns->setSpacing(columnSpacing);
    unscheduled_ = new WeekColumn(requests_, metrics_, lineCounter(), std::nullopt);
    connect(unscheduled_, &WeekColumn::cardDragFinished, this, [this] { placeCards(); });
    columns->addWidget(unscheduled_, 0, Qt::AlignTop);
    columns->addStretch(1);

    area_ = new QScrollArea;
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setWidget(row_);
    area_->viewport()->setAutoFillBackground(false);
    row_->setAutoFillBackground(false);
    area_->viewport()->installEventFilter(this);
    connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeCards(); });
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeCards(); });
    page->addWidget(area_, 1);

    coalescer_ = new UpdateCoalescer(
        &model_, &AppModel::changed, [this] { refresh(); }, this);
    refresh();
}

std::shared_ptr<const WeekRequests> WeekView::makeRequests() {
    auto requests = std::make_shared<WeekRequests>();
    requests->openEditor = [this](const FocusTask& task) { model_.setSelectedTask(task); };
    requests->move = [this](const FocusTask& task, const LocalDay& day) {
        model_.moveTask(task, day);
    };
    requests->unschedule = [this](const FocusTask& task) { model_.unscheduleTask(task); };
    requests->destinations = [this] {
        std::vector<MoveDestination> destinations;
        for (const LocalDay& day : model_.weekDays()) {
            destinations.push_back({day, qtext(model_.dayLabel(day))});
        }
        return destinations;
    };
    requests->openDay = [this](const LocalDay& day) {
        model_.setSelectedDay(day);
        model_.setDestination(Destination::today);
    };
    requests->takeTask = [this](const Uuid& id, const std::optional<LocalDay>& day) {
        const std::vector<FocusTask>& tasks = model_.tasks();
        const auto found = std::find_if(tasks.begin(), tasks.end(),
                                        [&](const FocusTask& task) { return task.id == id; });
        if (found == tasks.end()) {
            return false;
        }
        const FocusTask task = *found;
        if (day) {
            model_.moveTask(task, *day);
        } else {
            model_.unscheduleTask(task);
        }
        return true;
    };
    return requests;
}

QWidget* WeekView::buildHeader() {
    auto* header = new QWidget;
    const PlannerTitle titles =
        makePlannerTitle(QStringLiteral("WEEK PLAN"), QStringLiteral("Arrange a realistic week"));

    todayButton_ = new QPushButton(QStringLiteral("Today"));
    connect(todayButton_, &QPushButton::clicked, this, [this] {
        // The system clock at the click, not the model's last heartbeat.
        if (const auto today = LocalDay::containing(model_.currentInstant(), model_.calendar())) {
            model_.setSelectedDay(*today);
        }
    });

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(sideMargin, 24, sideMargin, 0);
    row->addLayout(titles.layout);
    row->addStretch(1);
    row->addWidget(todayButton_, 0, Qt::AlignVCenter);
    return header;
}

void WeekView::syncDays(const std::vector<LocalDay>& days) {
    if (days == days_) {
        return;
    }
    auto* columns = static_cast<QHBoxLayout*>(row_->layout());
    while (dayColumns_.size() > days.size()) {
        // Only when the calendar cannot place a day of the week.
        WeekColumn* gone = dayColumns_.back();
        dayColumns_.pop_back();
        gone->hide();
        gone->deleteLater();
    }
    while (dayColumns_.size() < days.size()) {
        auto* column = new WeekColumn(requests_, metrics_, lineCounter(), days[dayColumns_.size()]);
        connect(column, &WeekColumn::cardDragFinished, this, [this] { placeCards(); });
        columns->insertWidget(static_cast<int>(dayColumns_.size()), column, 0, Qt::AlignTop);
        dayColumns_.push_back(column);
    }
    for (std::size_t i = 0; i < days.size(); ++i) {
        dayColumns_[i]->setDay(days[i], qtext(model_.dayLabel(days[i])));
    }
    days_ = days;
}

WeekColumn::LineCounter WeekView::lineCounter() {
    return [this](const FocusTask& task) { return titleLines(task); };
}

int WeekView::titleLines(const FocusTask& task) {
    auto [entry, added] = titleLines_.try_emplace(task.id);
    if (added || entry->second.title != task.title) {
        entry->second.title = task.title;
        entry->second.lines =
            ClampedLabel::lineCount(qtext(task.title), metrics_.titleFont, WeekColumn::titleWidth,
                                    WeekTaskCard::titleLines);
    }
    return entry->second.lines;
}

void WeekView::refresh() {
    syncDays(model_.weekDays());

    // The model makes a plan once per document and week: a heartbeat that
    // changed neither leaves the columns as they are.
    std::shared_ptr<const WeekPlan> plan = model_.weekPlan();
    if (plan != plan_) {
        plan_ = std::move(plan);
        for (std::size_t i = 0; i < dayColumns_.size() && i < plan_->days.size(); ++i) {
            const WeekPlan::Day& day = plan_->days[i];
            dayColumns_[i]->setWorkload(day.workload.estimatedMinutes,
                                        model_.isOverloaded(day.workload));
            dayColumns_[i]->setTasks(pointersTo(day.queue));
        }
        unscheduled_->setTasks(pointersTo(plan_->unscheduled));
    }
    placeCards();
}

void WeekView::placeCards(std::optional<QSize> viewportSize) {
    if (!coalescer_) {
        return; // still being built
    }
    // The columns show the plan of the last refresh: after a publication
    // they are refreshed first, so that they never make cards of an old one.
    if (coalescer_->isPending()) {
        coalescer_->flush();
        return;
    }
    // Worked out from the scroll position rather than the columns'
    // geometry, which the row's layout updates only later.
    const QSize size = viewportSize.value_or(area_->viewport()->size());
    const QPoint scrolled(area_->horizontalScrollBar()->value(),
                          area_->verticalScrollBar()->value());
    int left = sideMargin;
    const auto place = [&](WeekColumn* column) {
        column->setVisibleRect(QRect(QPoint(scrolled.x() - left, scrolled.y()), size));
        left += WeekColumn::columnWidth + columnSpacing;
    };
    for (WeekColumn* column : dayColumns_) {
        place(column);
    }
    place(unscheduled_);
}

bool WeekView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport() && event->type() == QEvent::Resize) {
        placeCards(static_cast<QResizeEvent*>(event)->size());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrelane
