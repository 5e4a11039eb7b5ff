#pragma once

#include <QObject>

class QWidget;

namespace kestrelane {

// Keeps the placeholder of a text field ("Add a task for this day",
// "example.com") in the secondary tone, readable at 4.5:1 on every surface:
// themes draw it as their text at half opacity (3.8:1 in the light Fusion
// palette). Follows the field's appearance as it changes.
class PlaceholderTone final : public QObject {
    Q_OBJECT

public:
    // Applies to `field` (a QLineEdit or QPlainTextEdit) for as long as it
    // lives.
    static void apply(QWidget* field);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PlaceholderTone(QWidget* field);
    void update();

    QWidget* field_;
    bool updating_ = false;
};

} // namespace kestrelane
