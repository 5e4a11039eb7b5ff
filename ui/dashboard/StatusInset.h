#pragma once

#include "app/ProtectionStatusLine.h"
#include "ui/toolkit/Tone.h"

#include <QWidget>

class QPushButton;

namespace kestrelane {

class Label;
class StatusDot;

// The foot of the sidebar: the status line (an 8-point circle in the status
// colour and the caption), a note when there is one, and while protection
// needs attention the error text, wrapped at full height, and the "Reapply protection" button
// (never disabled), which asks for a retry through reapplyClicked().
class StatusInset : public QWidget {
    Q_OBJECT

public:
    explicit StatusInset(QWidget* parent = nullptr);

    void showLine(const ProtectionStatusLine& line);

    const ProtectionStatusLine& shown() const { return shown_; }
    // The circle's colour: orange while protection needs attention, green
    // while active, secondary when ready.
    Tone circle() const;
    Label* caption() const { return caption_; }
    Label* errorText() const { return error_; }
    QPushButton* reapplyButton() const { return reapply_; }

signals:
    void reapplyClicked();

private:
    StatusDot* circle_;
    Label* caption_;
    Label* error_;
    QPushButton* reapply_;
    ProtectionStatusLine shown_;
};

} // namespace kestrelane
