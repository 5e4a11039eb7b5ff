#pragma once

#include "app/WorkloadDay.h"
#include "core/model/LocalDay.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace kestrelane {

class Label;

// One bar of the chart: a rounded bar in the accent colour, standing on the
// bottom edge, one point high per 5 minutes (at least 3). Announced as the
// day's label and its work ("Mon 14: 2h 5m").
class WorkloadBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double radius = 5;
    static constexpr double opacity = 0.75;

    explicit WorkloadBar(QWidget* parent = nullptr);

    void setWorkload(const WorkloadDay& day);
    // The bar's height in points, not rounded.
    double barHeight() const { return height_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double height_ = 0;
};

// The daily-workload chart of the Review page: one column per day, sharing
// the width; each column a bar over the day's label, the bars on a common
// baseline. At least 120 high; a taller bar makes the chart taller.
class WorkloadChart : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumColumnHeight = 120;

    using Day = WorkloadDay;

    explicit WorkloadChart(QWidget* parent = nullptr);

    void setDays(const std::vector<Day>& days);

    int count() const { return static_cast<int>(bars_.size()); }
    WorkloadBar* bar(int index) const { return bars_.at(static_cast<std::size_t>(index)); }
    Label* label(int index) const { return labels_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<QWidget*> columns_;
    std::vector<WorkloadBar*> bars_;
    std::vector<Label*> labels_;
};

} // namespace kestrelane
