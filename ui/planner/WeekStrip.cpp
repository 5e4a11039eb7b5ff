/*
 * Draws the week strip's day buttons and keeps their selection readable to assistive technology.
 * WeekStrip makes seven DayButtons once, in an equal-stretch row. display() hands each button the
 * matching StripDay and hides the buttons past the end of the week, and a click emits daySelected
 * with the button's stored day. Each DayButton keeps the day and selected flag from display() and
 * paints its fill, outline and focus ring from them. A selection change is sent as an
 * accessibility state event, which the factory below answers through isSelectedDay().
 */
#include "ui/planner/WeekStrip.h"

#include "ui/toolkit/ButtonAccessible.h"
#include "ui/toolkit/FocusRing.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Tone.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrelane {

namespace {

// For a DayButton, returns a ButtonAccessible whose state callback reads the button's selection
// each time it is asked. For any other object it returns null, so Qt asks its other factories.
QAccessibleInterface* accessibleDay(const QString&, QObject* object) {
    // A button that reads as selected while its day is the selected one.
    if (auto* button = qobject_cast<DayButton*>(object)) {
        return new ButtonAccessible(button, [button](QAccessible::State& state) {
            state.selectable = true;
            state.selected = button->isSelectedDay();
        });
    }
    return nullptr;
}

} // namespace

DayButton::DayButton(QWidget* parent)
    : QAbstractButton(parent), label_(new Label(QString(), TextStyle::subheadline)),
      count_(new Label(QString(), TextStyle::caption, Tone::secondary)) {
    QAccessible::installFactory(accessibleDay);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: clicking selects the day without moving the keyboard focus onto the button.
    setFocusPolicy(Qt::TabFocus);
    // paintEvent draws this focus ring itself, inside the selection outline.
    FocusRing::drawsOwnRing(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label_->setTextStyle(TextStyle::subheadline, QFont::DemiBold);
    for (Label* text : {label_, count_}) {
        text->setAlignment(Qt::AlignHCenter);
        // Clicks on the texts belong to the button.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(2, 10, 2, 10);
    stack->setSpacing(5);
    stack->addWidget(label_);
    stack->addWidget(count_);
}

void DayButton::display(const StripDay& shown) {
    day_ = shown.day;
    const bool selected = shown.selected;
    label_->setText(shown.label);
    count_->setText(shown.count);
    // The accessible name is reset only when the announced text differs.
    if (accessibleName() != shown.announced) {
        setAccessibleName(shown.announced);
    }
    // A changed selection repaints and sends one state event with the selected flag raised, so
    // assistive technology reads the state again. An unchanged selection sends nothing.
    if (selected != selected_) {
        selected_ = selected;
        update();
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// Selected: the accent at 0.18 opacity. Otherwise: the window text colour at 0.04.
QColor DayButton::fillColor() const {
    return selected_ ? withOpacity(toneColor(Tone::accent, palette()), selectedOpacity)
                     : withOpacity(palette().color(QPalette::WindowText), restingOpacity);
}

// The size follows the labels' layout: margins of 2 and 10 around two label lines set 5 apart.
QSize DayButton::sizeHint() const {
    return layout()->sizeHint();
}

QSize DayButton::minimumSizeHint() const {
    return layout()->minimumSize();
}

void DayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    QColor fill = fillColor();
    // While pressed, window text at 0.10 replaces the selected or resting fill. The outline and
    // the ring are still drawn over it.
    if (isDown()) {
        fill = withOpacity(palette().color(QPalette::WindowText), 0.10);
    }
    painter.fillPath(shape, fill);
    const QColor accent = toneColor(Tone::accent, palette());
    painter.setBrush(Qt::NoBrush);
    // The tint alone is too faint to tell the selected day from the others
    // in every theme: an outline in the accent marks it.
    if (selected_) {
        painter.setPen(QPen(accent, selectionWidth));
        // Half the pen width in, so the 1.5 outline lies wholly inside the rect: an inset of 0.75
        // and a corner radius of 11.25 for the 12 shape.
        const double inset = selectionWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                cornerRadius - inset, cornerRadius - inset);
    }
    // The keyboard focus: a ring inside the outline, so the two never look
    // alike.
    if (hasFocus()) {
        painter.setPen(QPen(accent, 2));
        // Inset 1.5 + 2.5 = 4, so the 2-wide ring spans 3 to 5 from the edge. That keeps it clear
        // of the outline, which ends at 1.5.
        const double inset = selectionWidth + 2.5;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                cornerRadius - inset, cornerRadius - inset);
    }
}

WeekStrip::WeekStrip(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The buttons are made once; display() only shows, hides and refills them. A stretch of 1 each
    // gives them equal shares of the width.
    for (int i = 0; i < daysInWeek; ++i) {
        auto* button = new DayButton;
        row->addWidget(button, 1, Qt::AlignVCenter);
        buttons_.push_back(button);
        connect(button, &QAbstractButton::clicked, this,
                [this, button] { emit daySelected(button->day()); });
    }
}

void WeekStrip::display(const std::vector<StripDay>& week) {
    // Button i shows week[i]. A week shorter than seven hides the remaining buttons, and entries
    // past the seventh are ignored.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        DayButton* button = buttons_[i];
        button->setVisible(i < week.size());
        if (i >= week.size()) {
            continue;
        }
        const StripDay& shown = week[i];
        button->display(shown);
    }
}

DayButton* WeekStrip::selectedDay() const {
    for (DayButton* button : buttons_) {
        // Hidden buttons keep the day and selection of their last display, so they are skipped.
        // The first selected button shown is returned.
        if (!button->isHidden() && button->isSelectedDay()) {
            return button;
        }
    }
    return nullptr;
}

// Only the buttons shown, in strip order.
std::vector<DayButton*> WeekStrip::days() const {
    std::vector<DayButton*> shown;
    for (DayButton* button : buttons_) {
        if (!button->isHidden()) {
            shown.push_back(button);
        }
    }
    return shown;
}

} // namespace kestrelane
