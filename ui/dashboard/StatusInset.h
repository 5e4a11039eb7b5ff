#pragma once

#include "app/ProtectionStatusLine.h"
#include "ui/toolkit/RowWidgets.h"
#include "ui/toolkit/Tone.h"

#include <QWidget>
#include <memory>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace kestrelane {

class ActionButton;
class Label;
class StatusAnnouncer;
class StatusDot;

// The colour of the status circle at `level`: red while the data file
// cannot be used, orange while waiting or needing attention, green while
// active, secondary when ready.
Tone statusTone(ProtectionLevel level);

// The foot of the sidebar: the status line (an 8-point circle in the status
// colour and the caption), a note when there is one, and while protection
// needs attention the error text, wrapped at full height, and the "Reapply
// protection" button (never disabled), which asks for a retry through
// reapplyClicked(). The buttons of the actions the line offers (the ways back
// while the data file cannot be used, "Remove Block" while a block stays
// without a session), which ask through actionChosen(), are keyed rows, one
// button per action: a button that stays keeps its place and the keyboard.
// A change of the caption is spoken (StatusAnnouncer); a button that goes
// while it has the keyboard focus leaves it on the caption.
class StatusInset : public QWidget {
    Q_OBJECT

public:
    explicit StatusInset(QWidget* parent = nullptr);
    ~StatusInset() override;

    void showLine(const ProtectionStatusLine& line);

    const ProtectionStatusLine& shown() const { return shown_; }
    // The circle's colour: orange while protection needs attention, green
    // while active, secondary when ready.
    Tone circle() const;
    Label* caption() const { return caption_; }
    Label* errorText() const { return error_; }
    QPushButton* reapplyButton() const { return reapply_; }
    // The buttons of the line's actions, in order.
    std::vector<QPushButton*> actionButtons() const;
    const StatusAnnouncer* announcer() const { return announcer_; }

signals:
    void reapplyClicked();
    void actionChosen(kestrelane::DataFileAction action);

private:
    StatusDot* circle_;
    Label* caption_;
    Label* error_;
    QPushButton* reapply_;
    // A button is known by its action.
    struct ActionKey {
        DataFileAction operator()(const StatusLineAction& row) const { return row.action; }
    };
    QVBoxLayout* buttons_;
    std::unique_ptr<RowWidgets<StatusLineAction, ActionButton, ActionKey>> actions_;
    StatusAnnouncer* announcer_;
    ProtectionStatusLine shown_;
};

} // namespace kestrelane
