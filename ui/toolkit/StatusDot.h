#pragma once

#include "ui/toolkit/Tone.h"

#include <QWidget>

namespace kestrelane {

// A status dot: a circle of a fixed diameter filled with a tone, beside a
// status line or a device.
class StatusDot final : public QWidget {
public:
    StatusDot(int diameter, Tone tone, QWidget* parent = nullptr);

    Tone tone() const { return tone_; }
    // Repaints only when the tone changes.
    void setTone(Tone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_;
};

} // namespace kestrelane
