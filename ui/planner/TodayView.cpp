#include "ui/planner/TodayView.h"

#include "app/AppModel.h"
#include "app/PublishedState.h"
#include "app/TaskActions.h"
#include "app/TodayPage.h"
#include "app/TodayPageModel.h"
#include "core/model/FocusTask.h"
#include "ui/planner/FocusCard.h"
#include "ui/planner/PlannerTitle.h"
#include "ui/planner/QuickAddRow.h"
#include "ui/planner/TaskQueue.h"
#include "ui/planner/WeekStrip.h"
#include "ui/toolkit/FocusHandOver.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kestrelane {

TodayView::TodayView(AppModel& model, QWidget* parent)
    : PageFrame(PageFrameStyle::today(), parent), model_(model),
      page_(new TodayPageModel(model, this)), strip_(new WeekStrip), card_(new FocusCard),
      quickAdd_(new QuickAddRow), queue_(new TaskQueue(model, *page_)),
      warning_(new SymbolLabel("bell.slash", QString(), TextStyle::callout, Tone::orange)) {
    warning_->textLabel()->setWrapping(true);
    addChild(buildHeader());
    addChild(strip_);
    addChild(card_);
    addChild(quickAdd_);
    addChild(queue_);
    addChild(warning_);
    wireParts();
    coalescer_ = new UpdateCoalescer(
        page_, &TodayPageModel::changed, [this] { refresh(); }, this);
    refresh();
}

void TodayView::wireParts() {
    connect(strip_, &WeekStrip::daySelected, this,
            [this](const LocalDay& day) { model_.setSelectedDay(day); });

    const auto withCardTask = [this](void (FocusCard::*request)(),
                                     std::function<void(const FocusTask&)> action) {
        connect(card_, request, this, [this, action = std::move(action)] {
            if (const FocusTask* task = card_->task()) {
                action(*task);
            }
        });
    };
    withCardTask(&FocusCard::completeRequested,
                 [this](const FocusTask& task) { model_.tasks().completeTask(task); });
    withCardTask(&FocusCard::resumeRequested,
                 [this](const FocusTask& task) { model_.tasks().resumeTask(task); });
    withCardTask(&FocusCard::startRequested,
                 [this](const FocusTask& task) { model_.tasks().startTask(task); });
    withCardTask(&FocusCard::editRequested,
                 [this](const FocusTask& task) { model_.setSelectedTask(task); });
    connect(card_, &FocusCard::pauseRequested, this, [this] { model_.tasks().pauseRunningTask(); });
    connect(card_, &FocusCard::skipRequested, this, [this] { model_.tasks().skipRunningTask(); });

    // Any change of the field's text reaches the model; showing the model's
    // own title writes nothing back.
    connect(quickAdd_, &QuickAddRow::titleChanged, this, [this](const QString& text) {
        std::string title = text.toStdString();
        if (title != model_.published().quickTitle()) {
            model_.setQuickTitle(std::move(title));
        }
    });
    connect(quickAdd_, &QuickAddRow::addRequested, this, [this] { model_.tasks().addTask(); });
}

void TodayView::refreshCard(const TodayPage& page) {
    if (!page.card) {
        // "Day cleared" has no button: the focus on one goes back to the day
        // (where Space changes nothing), not on into the quick-add field.
        handOverFocus(card_, strip_->selectedDay());
    }
    card_->display(page.card ? &*page.card : nullptr);
}

QWidget* TodayView::buildHeader() {
    auto* header = new QWidget;
    // As tall as the date needs where it wraps.
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const PlannerTitle titles = makePlannerTitle(QStringLiteral("TODAY"), QString());
    date_ = titles.title;
    workload_ = new Label(QString(), TextStyle::body, Tone::secondary);

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    // The date wraps before it comes closer than this to the workload.
    row->setSpacing(headerGap);
    row->addLayout(titles.layout, 1);
    row->addWidget(workload_, 0, Qt::AlignBottom);
    return header;
}

void TodayView::refresh() {
    const TodayPage page = page_->page();
    const std::array<QWidget*, 5> sections{workload_, strip_, card_, quickAdd_, queue_};
    if (date_->text() != page.date) {
        date_->setText(page.date);
    }
    // Until the tasks are read the page shows its date and an empty area.
    if (!page.loaded) {
        for (QWidget* section : sections) {
            section->setVisible(false);
        }
        warning_->setVisible(false);
        return;
    }
    workload_->setText(page.workload);
    strip_->display(page.strip);
    refreshCard(page);
    quickAdd_->showTitle(page.quickTitle, page.addEnabled);
    queue_->refresh();
    if (page.reminderWarning) {
        warning_->setText(*page.reminderWarning);
    }
    warning_->setVisible(page.reminderWarning.has_value());
    // Shown once filled: the first tasks' rows, made while the queue is
    // hidden, are then laid out and shown together instead of one by one.
    for (QWidget* section : sections) {
        section->setVisible(true);
    }
}

} // namespace kestrelane
