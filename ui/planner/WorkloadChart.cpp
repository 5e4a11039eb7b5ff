/*
 * Draws daily workload as a row of columns, each a bottom-aligned bar above a caption.
 * WorkloadChart::setDays resizes three parallel vectors of columns, bars and labels to the day
 * count, then gives each bar and label its day. WorkloadBar turns minutes into a height with
 * workloadBarHeight and paints a rounded accent bar of that height.
 */
#include "ui/planner/WorkloadChart.h"

#include "app/PlannerFormat.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Tone.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace kestrelane {

namespace {

// Far beyond any real day's work (a bar of a thousand days of work); keeps
// the widget's height a valid integer for any stored estimate.
constexpr double tallestBar = 300'000;

} // namespace

WorkloadBar::WorkloadBar(QWidget* parent) : QWidget(parent) {
    // The bar takes whatever width its column gets, while its height is fixed to the computed
    // height. It starts from an empty day.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setWorkload({});
}

void WorkloadBar::setWorkload(const WorkloadDay& day) {
    const double height = workloadBarHeight(day.minutes);
    const QString name = day.spokenName();
    if (accessibleName() != name) {
        setAccessibleName(name);
    }
    // Only a changed height resizes and repaints. height_ keeps the unrounded value, and the
    // widget's height is its ceiling capped at tallestBar, so 42.4 becomes 43.
    if (height != height_) {
        height_ = height;
        setFixedHeight(static_cast<int>(std::ceil(std::min(height_, tallestBar))));
        update();
    }
}

void WorkloadBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar is drawn at its exact height up from the bottom edge; a capped bar fills its widget.
    const double shown = std::min(height_, static_cast<double>(height()));
    QPainterPath path;
    path.addRoundedRect(QRectF(0, height() - shown, width(), shown), radius, radius);
    // The accent at its opacity, made stronger where it would not stand out
    // from the card (a light blue on a light card).
    painter.fillPath(path, toneMark(Tone::accent, palette(), opacity));
}

WorkloadChart::WorkloadChart(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
}

void WorkloadChart::setDays(const std::vector<Day>& days) {
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Trims from the end; deleting a column also deletes its bar and label, which the layout made
    // its children, so the three vectors shrink in step.
    while (columns_.size() > days.size()) {
        QWidget* column = columns_.back();
        row->removeWidget(column);
        delete column;
        columns_.pop_back();
        bars_.pop_back();
        labels_.pop_back();
    }
    while (columns_.size() < days.size()) {
        auto* column = new QWidget;
        // The stretch above each bar pushes bar and label to the bottom, so every bar stands on
        // the same baseline.
        column->setMinimumHeight(minimumColumnHeight);
        column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        auto* bar = new WorkloadBar;
        auto* label = new Label(QString(), TextStyle::caption2);
        label->setAlignment(Qt::AlignHCenter);
        stack->addStretch(1);
        stack->addWidget(bar);
        stack->addWidget(label);
        row->addWidget(column, 1);
        columns_.push_back(column);
        bars_.push_back(bar);
        labels_.push_back(label);
    }
    for (std::size_t i = 0; i < days.size(); ++i) {
        bars_[i]->setWorkload(days[i]);
        labels_[i]->setText(days[i].label);
    }
}

} // namespace kestrelane
