/*
 * Assembles the Week page from a header and a sideways-scrolling row of day columns followed by
 * one unscheduled column, and keeps them in step with a WeekPageModel. Changes reach refresh
 * through an UpdateCoalescer. refresh resyncs the day columns and rebuilds the cards only when the
 * page hands out a different plan object. Columns and cards act on the model only through the
 * shared callbacks built by makeRequests. Title line counts are cached per task id and corrected
 * when a card reports its real count. After a menu move, focus follows the card once the move's
 * future ends.
 */
#include "ui/planner/WeekView.h"

#include "app/AppModel.h"
#include "app/FutureChain.h"
#include "app/TaskActions.h"
#include "app/WeekPage.h"
#include "app/WeekPageModel.h"
#include "core/model/FocusTask.h"
#include "core/planning/WeekPlan.h"
#include "ui/planner/PlannerTitle.h"
#include "ui/planner/WeekColumn.h"
#include "ui/planner/WeekRequests.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/ScreenOrder.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace kestrelane {

namespace {

constexpr int sideMargin = 26;
constexpr int columnSpacing = 12;
// The cards of a column whose titles' lines are laid out before they show
// (more than fill the window).
constexpr std::size_t cardsNearTop = 40;

} // namespace

// metrics_ is measured before titleWidths_ takes its title font, which relies on the members'
// declaration order.
WeekView::WeekView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), page_(new WeekPageModel(model, this)),
      requests_(makeRequests()), metrics_(WeekCardDelegate::Metrics::measure()),
      titleWidths_(metrics_.titleFont) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(18);
    page->addWidget(buildHeader());

    row_ = new QWidget;
    auto* columns = new QHBoxLayout(row_);
    columns->setContentsMargins(sideMargin, 0, sideMargin, sideMargin);
    columns->setSpacing(columnSpacing);
    // The stretch stays last; columns are inserted before it by index, so they pack to the left.
    columns->addStretch(1);
    // The day columns come first, so the unscheduled column can go right after them at index
    // dayColumns_.size().
    syncDays(page_->days());
    unscheduled_ = makeColumn(std::nullopt);
    columns->insertWidget(static_cast<int>(dayColumns_.size()), unscheduled_);

    // Sideways only: the columns take its height, and their cards scroll
    // beneath their heads.
    area_ = new QScrollArea;
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidget(row_);
    // The cards take the keyboard focus, and the area follows them.
    area_->setFocusPolicy(Qt::NoFocus);
    // A transparent viewport and row let the page background show between the columns.
    area_->viewport()->setAutoFillBackground(false);
    row_->setAutoFillBackground(false);
    page->addWidget(area_, 1);

    // Bursts of changed signals collapse into one refresh; the direct call fills the page at once.
    coalescer_ = new UpdateCoalescer(
        page_, &WeekPageModel::changed, [this] { refresh(); }, this);
    refresh();
}

WeekView::~WeekView() = default;

std::shared_ptr<const WeekRequests> WeekView::makeRequests() {
    auto requests = std::make_shared<WeekRequests>();
    // Opening the editor means selecting the task in the app model.
    requests->openEditor = [this](const FocusTask& task) { model_.setSelectedTask(task); };
    // Menu moves go through follow so the keyboard focus tracks the card.
    requests->move = [this](const FocusTask& task, const LocalDay& day) {
        follow(task.id, day, model_.tasks().moveTask(task, day));
    };
    requests->unschedule = [this](const FocusTask& task) {
        follow(task.id, std::nullopt, model_.tasks().unscheduleTask(task));
    };
    requests->destinations = [this] { return page_->destinations(); };
    // Shows the day on the Today page: the day is selected first, then the destination switches.
    requests->openDay = [this](const LocalDay& day) {
        model_.setSelectedDay(day);
        model_.setDestination(Destination::today);
    };
    requests->titleMeasured = [this](const Uuid& id, int lines) { correctTitleLines(id, lines); };
    // Used when a card is dropped: the drop carries only an id, so the task is looked up in the
    // current page. An unknown id returns false and changes nothing, and focus is not followed
    // here.
    requests->takeTask = [this](const Uuid& id, const std::optional<LocalDay>& day) {
        const std::optional<FocusTask> task = page_->task(id);
        if (!task) {
            return false;
        }
        if (day) {
            model_.tasks().moveTask(*task, *day);
        } else {
            model_.tasks().unscheduleTask(*task);
        }
        return true;
    };
    return requests;
}

QWidget* WeekView::buildHeader() {
    auto* header = new QWidget;
    const PlannerTitle titles =
        makePlannerTitle(QStringLiteral("WEEK PLAN"), QStringLiteral("Arrange a realistic week"));

    todayButton_ = new ActionButton(QStringLiteral("Today"));
    connect(todayButton_, &QPushButton::clicked, this, [this] {
        // The system clock at the click, not the model's last heartbeat.
        if (const std::optional<LocalDay> today = page_->today()) {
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

WeekColumn* WeekView::makeColumn(std::optional<LocalDay> day) {
    return new WeekColumn(requests_, metrics_, day);
}

// Only the dates are compared; when they are unchanged it returns without calling setDay again.
// Day columns are added or removed only at the end of the day columns, always before the
// unscheduled column.
void WeekView::syncDays(const std::vector<WeekDayHead>& heads) {
    std::vector<LocalDay> days;
    days.reserve(heads.size());
    for (const WeekDayHead& head : heads) {
        days.push_back(head.day);
    }
    if (days == days_) {
        return;
    }
    auto* columns = static_cast<QHBoxLayout*>(row_->layout());
    while (dayColumns_.size() > days.size()) {
        // Only when the calendar cannot place a day of the week.
        WeekColumn* gone = dayColumns_.back();
        dayColumns_.pop_back();
        gone->hide();
        // hide removes the column from sight at once; deleteLater leaves the deletion to the event
        // loop.
        gone->deleteLater();
    }
    while (dayColumns_.size() < days.size()) {
        WeekColumn* column = makeColumn(days[dayColumns_.size()]);
        columns->insertWidget(static_cast<int>(dayColumns_.size()), column);
        dayColumns_.push_back(column);
    }
    for (std::size_t i = 0; i < heads.size(); ++i) {
        dayColumns_[i]->setDay(heads[i]);
    }
    days_ = days;
}

// try_emplace adds a default entry for a task seen the first time. The count is recomputed for a
// new entry, a changed title, or an estimate that is now near the top. knownLineCount answers when
// the one-line span settles it. Otherwise a card near the top gets a full layout, and any other
// gets a guess: one line if its likely width fits, else the most allowed. The returned reference
// survives later insertions, since unordered_map never moves its elements.
const WeekView::TitleLines& WeekView::titleLines(const FocusTask& task, const QString& title,
                                                 bool nearTop) {
    auto [entry, added] = titleLines_.try_emplace(task.id);
    TitleLines& known = entry->second;
    if (added || known.title != task.title || (known.estimated && nearTop)) {
        known.title = task.title;
        const TextWidths::Span span = titleWidths_.oneLine(title);
        const int width = WeekColumn::titleWidth;
        const int most = WeekCardDelegate::titleLines;
        const std::optional<int> told = TextWidths::knownLineCount(span, width, most);
        known.estimated = !told && !nearTop;
        if (told) {
            known.lines = *told;
        } else if (nearTop) {
            known.lines = titleWidths_.lineCount(title, span, width, most);
        } else {
            known.lines = span.likely <= width ? 1 : most;
        }
    }
    return known;
}

std::vector<WeekCard> WeekView::cardsOf(const std::vector<FocusTask>& tasks) {
    std::vector<WeekCard> cards;
    cards.reserve(tasks.size());
    for (const FocusTask& task : tasks) {
        WeekCardText text = weekCardText(task);
        // nearTop holds for the first cardsNearTop tasks of the list, indices 0 to 39.
        const TitleLines& lines = titleLines(task, text.title, cards.size() < cardsNearTop);
        cards.push_back({task, std::move(text), lines.lines, lines.estimated});
    }
    return cards;
}

// Maps a column back to its plan list by position: the unscheduled column to plan_->unscheduled,
// day column i to plan_->days[i].queue. It returns null with no plan, or when the column or its
// index is outside the plan.
const std::vector<FocusTask>* WeekView::tasksOf(const WeekColumn* column) const {
    if (!plan_) {
        return nullptr;
    }
    if (column == unscheduled_) {
        return &plan_->unscheduled;
    }
    const auto found = std::find(dayColumns_.begin(), dayColumns_.end(), column);
    const auto day = static_cast<std::size_t>(found - dayColumns_.begin());
    return found != dayColumns_.end() && day < plan_->days.size() ? &plan_->days[day].queue
                                                                  : nullptr;
}

// An unknown id is ignored. Every column now showing the task is rebuilt, because one card's
// height changes the list's layout. The entry is no longer flagged as estimated, so cardsOf keeps
// the reported count.
void WeekView::correctTitleLines(const Uuid& task, int lines) {
    const auto known = titleLines_.find(task);
    if (known == titleLines_.end()) {
        return;
    }
    known->second.lines = lines;
    known->second.estimated = false;
    std::vector<WeekColumn*> columns(dayColumns_.begin(), dayColumns_.end());
    columns.push_back(unscheduled_);
    for (WeekColumn* column : columns) {
        const std::vector<FocusTask>* tasks = tasksOf(column);
        if (tasks && column->rowOf(task)) {
            column->setCards(cardsOf(*tasks));
        }
    }
}

void WeekView::refresh() {
    syncDays(page_->days());

    // The model makes a plan once per document and week: a heartbeat that
    // changed neither leaves the columns as they are.
    std::shared_ptr<const WeekPlan> plan = page_->plan();
    if (plan != plan_) {
        plan_ = std::move(plan);
        // Columns and plan days are paired by index; a surplus on either side is left untouched.
        for (std::size_t i = 0; i < dayColumns_.size() && i < plan_->days.size(); ++i) {
            const WeekPlan::Day& day = plan_->days[i];
            dayColumns_[i]->setWorkload(page_->load(day.workload));
            dayColumns_[i]->setCards(cardsOf(day.queue));
        }
        unscheduled_->setCards(cardsOf(plan_->unscheduled));
    }
    // Read and reached with Tab as the screen shows them: the days, then
    // the unscheduled tasks (a list without cards is no stop).
    std::vector<QWidget*> shown(dayColumns_.begin(), dayColumns_.end());
    shown.push_back(unscheduled_);
    // keepScreenOrder gets the columns left to right, with the unscheduled column last.
    keepScreenOrder(shown);
}

void WeekView::follow(const Uuid& task, std::optional<LocalDay> day, QFuture<void> moved) {
    // The lambda copies the id and the day; whenFinished runs it on this view once the future
    // ends.
    whenFinished(std::move(moved), this,
                 [this, task, day](const QFuture<void>&) { focusMovedCard(task, day); });
}

void WeekView::focusMovedCard(const Uuid& task, const std::optional<LocalDay>& day) {
    // The move has been published: the columns show it now.
    coalescer_->flush();
    WeekColumn* column = unscheduled_;
    if (day) {
        // A day no longer in the shown week finds no column, and focus then stays where it is.
        const auto found = std::find_if(dayColumns_.begin(), dayColumns_.end(),
                                        [&](const WeekColumn* c) { return c->day() == day; });
        column = found == dayColumns_.end() ? nullptr : *found;
    }
    // A move that failed, or a week shown no more, leaves the focus where
    // it is.
    if (!column || !column->rowOf(task)) {
        return;
    }
    // Laid out first, so that the page scrolls to where the card is now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    column->focusCard(task);
}

} // namespace kestrelane
