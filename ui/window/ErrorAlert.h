#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <optional>
#include <string>
class QWidget;

namespace kestrelane {

// The main window's one alert: title "Wrenmoor", the model's editorError as
// its message (plain text), and one button "OK". Shown while editorError holds
// a text; a newer message replaces the shown one; "OK" or any other dismissal
// emits dismissed() (the window then clears editorError); when the model
// clears it the alert closes.
class ErrorAlert : public QObject {
    Q_OBJECT

public:
    explicit ErrorAlert(QWidget* window);
    ~ErrorAlert() override;

    // Follows the model's editorError.
    void showError(const std::optional<std::string>& error);

    // The open alert, if any.
    QMessageBox* box() const { return box_; }

signals:
    void dismissed();

private:
    void finished();

    QWidget* window_;
    QPointer<QMessageBox> box_;
};

} // namespace kestrelane
