#pragma once

#include "blocking/ProtectionStatus.h"
#include "toolkit/Tone.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QPushButton;

namespace kestrelane {

class Label;
class StatusDot;

// What the protection status line shows.
struct ProtectionStatusLine {
    Tone circle;
    QString caption;
    // The error text and "Reapply protection" show only when this holds one.
    std::optional<QString> error;
    // A note under the caption, without the button.
    std::optional<QString> note;

    bool operator==(const ProtectionStatusLine&) const = default;
};

// While the model waits for the state file, it reads orange "Waiting for the
// data file…" with a note that names who holds it. Otherwise an error
// (whatever the engine reports) reads orange "Protection needs attention"
// with the error; an active engine reads green "Blocking active", and
// anything else secondary "Ready".
ProtectionStatusLine protectionStatusLine(const std::optional<std::string>& protectionError,
                                          ProtectionStatus status, bool waitingForDataFile = false);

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
    ProtectionStatusLine shown_{Tone::secondary, {}, std::nullopt, std::nullopt};
};

} // namespace kestrelane
