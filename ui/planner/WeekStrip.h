#pragma once

#include "app/TodayPage.h"
#include "core/model/LocalDay.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace kestrelane {

class Label;

// One day of the week strip: the day label over the number of the day's open
// tasks, on a rounded fill; the selected day's fill is the accent's, outlined
// in the accent. Announced as "Mon 14, 3 tasks", a button that reads as
// selected while its day is.
class DayButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 12;
    static constexpr double selectedOpacity = 0.18; // of the accent colour
    static constexpr double restingOpacity = 0.04;  // of the primary colour
    static constexpr double selectionWidth = 1.5;   // of the selected day's outline

    explicit DayButton(QWidget* parent = nullptr);

    void display(const StripDay& shown);
    const LocalDay& day() const { return day_; }
    bool isSelectedDay() const { return selected_; }
    Label* dayLabel() const { return label_; }
    Label* countLabel() const { return count_; }
    // The fill behind the labels.
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LocalDay day_;
    bool selected_ = false;
    Label* label_;
    Label* count_;
};

// The seven days of the selected day's week, Monday first, sharing the width
// equally. Clicking a day asks to select it.
class WeekStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int daysInWeek = 7;

    explicit WeekStrip(QWidget* parent = nullptr);

    // Shows `week` (a calendar may leave a day out; its button goes).
    void display(const std::vector<StripDay>& week);

    // The buttons shown, in order.
    std::vector<DayButton*> days() const;
    // The selected day's button; null when no day shown is selected.
    DayButton* selectedDay() const;

signals:
    void daySelected(const LocalDay& day);

private:
    std::vector<DayButton*> buttons_;
};

} // namespace kestrelane
