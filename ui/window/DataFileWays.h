#pragma once

#include "app/ProtectionStatusLine.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QWidget;

namespace kestrelane {

class AppModel;
class WindowModel;

// What the status line's buttons do: the ways back while the data file
// cannot be used, and "Remove Block". Each asks the model; starting afresh
// first asks the user, in a window-modal message box over `window` whose
// texts come from the window model (Return and Escape cancel), and that box
// goes once there is nothing left to start afresh from. "Restore Backup…"
// is the Data Safety page's own, which the window opens (restoreChosen()).
class DataFileWays : public QObject {
    Q_OBJECT

public:
    DataFileWays(AppModel& model, const WindowModel& windowModel, QWidget& window);

    void take(DataFileAction action);
    // Brings an open confirmation in line with the window model.
    void refresh();

    // The confirmation asked before starting afresh; null while none shows.
    QMessageBox* startAfreshConfirmation() const { return startAfresh_; }

signals:
    void restoreChosen();

private:
    void confirmStartAfresh();

    AppModel& model_;
    const WindowModel& windowModel_;
    QWidget& window_;
    QPointer<QMessageBox> startAfresh_;
};

} // namespace kestrelane
