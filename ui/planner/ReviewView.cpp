/*
 * Builds the Review page from five sections stacked in the page frame and keeps them in step with
 * a ReviewPageModel. Each build step creates its widgets and stores them in members that refresh()
 * later fills, so every build must run before the first refresh(). No button changes the page
 * directly: each calls the model's task actions, and any change they cause reaches the page only
 * when the page model publishes it through the coalescer. refresh() rewrites the header, the
 * metrics and the chart every time, but touches the lists only when the page model hands over a
 * different rows object.
 */
#include "ui/planner/ReviewView.h"

#include "app/AppModel.h"
#include "app/ReviewPageModel.h"
#include "app/TaskActions.h"
#include "ui/planner/CompletedTaskDelegate.h"
#include "ui/planner/CompletedTasks.h"
#include "ui/planner/PendingProposals.h"
#include "ui/planner/PlannerTitle.h"
#include "ui/planner/ProposalDelegate.h"
#include "ui/planner/WorkloadChart.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/StatusAnnouncer.h"
#include "ui/toolkit/Symbols.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace kestrelane {

namespace {

// Every section card stretches to the page's width; `spacing` is the gap between the items stacked
// in it.
Card* sectionCard(int spacing) {
    auto* card = new Card;
    card->setExpandsToWidth(true);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

// The button has no text, only the icon that applyChevrons() sets, so its name serves as both its
// accessible name and its tooltip.
QPushButton* chevronButton(const QString& name) {
    auto* button = new QPushButton;
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

// Calls setVisible() only when the widget's own hidden flag disagrees with `shown`, so a refresh
// that changes nothing leaves the widget untouched.
void setShown(QWidget* widget, bool shown) {
    if (widget->isHidden() == shown) {
        widget->setVisible(shown);
    }
}

} // namespace

ReviewView::ReviewView(AppModel& model, QWidget* parent)
    : PageFrame(PageFrameStyle::review(), parent), model_(model),
      page_(new ReviewPageModel(model, this)) {
    addChild(buildHeader());
    addChild(buildMetrics());
    addChild(buildWorkload());
    addChild(buildRecommendations());
    addChild(buildCompleted());
    // Page-model changes reach refresh() through the coalescer rather than directly.
    coalescer_ = new UpdateCoalescer(
        page_, &PageModel::changed, [this] { refresh(); }, this);
    // Fills the freshly built page once, before any change has been published.
    refresh();
}

QWidget* ReviewView::buildHeader() {
    auto* header = new QWidget;
    const PlannerTitle titles = makePlannerTitle(QStringLiteral("WEEKLY REVIEW"),
                                                 QStringLiteral("Learn from what you finished"));
    titles.title->setWrapping(true);

    previous_ = chevronButton(QStringLiteral("Previous week"));
    next_ = chevronButton(QStringLiteral("Next week"));
    // Needs both buttons to exist; it runs again on every change of layout direction.
    applyChevrons();
    // The chevrons step the model's review week by one in either direction; the page follows when
    // the model publishes.
    connect(previous_, &QPushButton::clicked, this,
            [this] { model_.tasks().changeReviewWeek(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { model_.tasks().changeReviewWeek(1); });
    range_ = new Label(QString(), TextStyle::headline);
    range_->setMinimumWidth(170);
    range_->setAlignment(Qt::AlignCenter);

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(titles.layout, 1);
    row->addWidget(previous_, 0, Qt::AlignVCenter);
    row->addWidget(range_, 0, Qt::AlignVCenter);
    row->addWidget(next_, 0, Qt::AlignVCenter);
    return header;
}

void ReviewView::changeEvent(QEvent* event) {
    PageFrame::changeEvent(event);
    // Only a change of layout direction needs new chevron icons; the base class handles every
    // other change.
    if (event->type() == QEvent::LayoutDirectionChange) {
        applyChevrons();
    }
}

void ReviewView::applyChevrons() {
    previous_->setIcon(
        symbolIcon(symbolForDirection("chevron.left", layoutDirection()), Tone::primary));
    next_->setIcon(
        symbolIcon(symbolForDirection("chevron.right", layoutDirection()), Tone::primary));
}

QWidget* ReviewView::buildMetrics() {
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // One card per entry of metrics_, and each card shares the strip's width equally through a
    // stretch of 1.
    for (Metric& metric : metrics_) {
        Card* card = sectionCard(7);
        metric.title = new Label(QString(), TextStyle::caption, Tone::secondary);
        metric.value = new Label(QString(), TextStyle::title2);
        metric.value->setTextStyle(TextStyle::title2, QFont::Bold);
        // "104h 19m" in a large font in a narrow window: on two lines
        // rather than cut at the card's edge.
        metric.value->setWrapping(true);
        metric.detail = new Label(QString(), TextStyle::caption, Tone::secondary);
        metric.detail->setWrapping(true);
        card->contentLayout()->addWidget(metric.title);
        card->contentLayout()->addWidget(metric.value);
        card->contentLayout()->addWidget(metric.detail);
        row->addWidget(card, 1);
    }
    return strip;
}

QWidget* ReviewView::buildWorkload() {
    Card* card = sectionCard(12);
    card->contentLayout()->addWidget(
        new Label(QStringLiteral("Daily workload"), TextStyle::headline));
    chart_ = new WorkloadChart;
    card->contentLayout()->addWidget(chart_);
    return card;
}

QWidget* ReviewView::buildRecommendations() {
    Card* card = sectionCard(12);
    QVBoxLayout* stack = card->contentLayout();
    auto* head = new QHBoxLayout;
    head->addWidget(new Label(QStringLiteral("Recommendations"), TextStyle::headline));
    head->addStretch(1);
    generate_ = new ActionButton(QStringLiteral("Generate"));
    connect(generate_, &QPushButton::clicked, this,
            [this] { model_.tasks().generateRecommendations(); });
    head->addWidget(generate_);
    stack->addLayout(head);

    recommendationsText_ = new Label(QString(), TextStyle::body, Tone::secondary);
    recommendationsText_->setWrapping(true);
    // What "Generate" found is told where the focus is not (the button stays).
    recommendationsAnnouncer_ = new StatusAnnouncer(recommendationsText_);
    stack->addWidget(recommendationsText_);
    proposalList_ = new RowListView;
    proposals_ = new PendingProposals(proposalList_);
    proposalList_->setRows(proposals_, new ProposalDelegate(proposalList_));
    proposalList_->setAccessibleName(QStringLiteral("Recommendations"));
    // Room for the buttons and some text, at any width of the window.
    proposalList_->setMinimumWidth(320);
    connect(proposalList_, &RowListView::controlPressed, this,
            [this](const QModelIndex& index, int control) {
                // The copy of the proposal the row showed when pressed.
                const PlanningProposal proposal = proposals_->rowAt(index.row()).proposal;
                // Any control other than the approve control is taken as a dismissal.
                if (control == ProposalDelegate::approveControl) {
                    model_.tasks().approveProposal(proposal);
                } else {
                    model_.tasks().dismissProposal(proposal);
                }
            });
    stack->addWidget(proposalList_);

    // The two bulk buttons share a container, so refresh() can show or hide them together.
    allButtons_ = new QWidget;
    auto* all = new QHBoxLayout(allButtons_);
    all->setContentsMargins(0, 0, 0, 0);
    dismissAll_ = new ActionButton(QStringLiteral("Dismiss all"));
    approveAll_ = new ActionButton(QStringLiteral("Approve all"), ButtonRole::prominent);
    connect(dismissAll_, &QPushButton::clicked, this,
            [this] { model_.tasks().dismissAllProposals(); });
    connect(approveAll_, &QPushButton::clicked, this,
            [this] { model_.tasks().approveAllProposals(); });
    all->addWidget(dismissAll_);
    all->addStretch(1);
    all->addWidget(approveAll_);
    stack->addWidget(allButtons_);
    return card;
}

QWidget* ReviewView::buildCompleted() {
    Card* card = sectionCard(10);
    QVBoxLayout* stack = card->contentLayout();
    stack->addWidget(new Label(QStringLiteral("Completed tasks"), TextStyle::headline));
    // The empty-week text is set once here; refresh() only decides whether it is shown.
    completedText_ = new Label(QStringLiteral("Nothing completed in this week yet."),
                               TextStyle::body, Tone::secondary);
    completedText_->setWrapping(true);
    stack->addWidget(completedText_);
    completedList_ = new RowListView;
    completed_ = new CompletedTasks(completedList_);
    completedList_->setRows(completed_, new CompletedTaskDelegate(completedList_));
    completedList_->setAccessibleName(QStringLiteral("Completed tasks"));
    completedList_->setMinimumWidth(240);
    stack->addWidget(completedList_);
    return card;
}

// Delegates to the page model.
QString ReviewView::dayText(const LocalDay& day) {
    return page_->dayText(day);
}

void ReviewView::refresh() {
    // The page texts are requested with the current layout direction; the header, the metrics and
    // the chart are rewritten on every refresh.
    const ReviewPage page = page_->page(layoutDirection());
    range_->setText(page.range);
    // The metric cards are filled by position: the page's i-th metric goes into the i-th card.
    for (std::size_t i = 0; i < page.metrics.size(); ++i) {
        metrics_[i].title->setText(page.metrics[i].title);
        metrics_[i].value->setText(page.metrics[i].value);
        metrics_[i].detail->setText(page.metrics[i].detail);
    }
    chart_->setDays(page.days);

    // Pointer equality: if this is the same rows object as last shown, the lists, the notes and
    // the bulk buttons already match it, so the rest is skipped and the list models are not given
    // their rows again.
    std::shared_ptr<const ReviewRows> rows = page_->rows(layoutDirection());
    if (rows == rowsShown_) {
        return;
    }
    proposals_->setRows(rows->proposals);
    recommendationsText_->setText(rows->recommendationsNote);
    // The announcer gets the note only when there is nothing to move; otherwise it follows an
    // empty text.
    recommendationsAnnouncer_->follow(rows->nothingToMove ? rows->recommendationsNote : QString());
    // The generate hint and the bulk buttons are never shown together, because one flag decides
    // both.
    setShown(recommendationsText_, rows->showsGenerateHint);
    setShown(allButtons_, !rows->showsGenerateHint);
    completed_->setRows(rows->completed);
    setShown(completedText_, rows->showsNothingCompleted);
    // Stored last, so the next refresh() compares against the rows just applied.
    rowsShown_ = std::move(rows);
}

} // namespace kestrelane
