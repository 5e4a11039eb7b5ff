#include "ui/toolkit/FocusRing.h"

#include "ui/toolkit/Tone.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QPainterPath>

namespace kestrelane {

namespace {

const char* const ownRing = "kestrelaneDrawsOwnFocusRing";

// A focus frame (placed around its widget, above its siblings, outside the
// accessibility tree) drawn as a rounded accent ring.
class RingFrame final : public QFocusFrame {
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(toneColor(Tone::accent, palette()), 2));
        painter.setBrush(Qt::NoBrush);
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        painter.drawPath(ring);
    }
};

} // namespace

FocusRing::FocusRing(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusRing::drawsOwnRing(QWidget* widget) {
    widget->setProperty(ownRing, true);
}

QWidget* FocusRing::widget() const {
    return frame_ && frame_->isVisible() ? frame_->widget() : nullptr;
}

void FocusRing::follow(QWidget* focused) {
    const bool wanted = focused && !focused->isWindow() && !focused->property(ownRing).toBool() &&
                        focused->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    if (!wanted) {
        if (frame_) {
            frame_->setWidget(nullptr);
        }
        return;
    }
    if (!frame_) {
        // It lives with the widget's parent from here on, and goes with it.
        frame_ = new RingFrame(focused->window());
    }
    frame_->setWidget(focused);
}

} // namespace kestrelane
