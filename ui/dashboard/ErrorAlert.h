#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
class QWidget;

namespace kestrelane {

class AppModel;

// The main window's one alert: title "Wrenmoor", the model's editorError as
// its message (plain text), and one button "OK". Shown while editorError holds
// a text; a newer message replaces the shown one; "OK" or any other dismissal
// clears editorError; when the model clears it the alert closes.
class ErrorAlert : public QObject {
    Q_OBJECT

public:
    ErrorAlert(AppModel& model, QWidget* window);
    ~ErrorAlert() override;

    // Follows the model's editorError.
    void refresh();

    // The open alert, if any.
    QMessageBox* box() const { return box_; }

private:
    void dismissed();

    AppModel& model_;
    QWidget* window_;
    QPointer<QMessageBox> box_;
};

} // namespace kestrelane
