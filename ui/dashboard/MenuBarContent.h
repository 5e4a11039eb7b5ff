#pragma once

#include "app/TrayMenuModel.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace kestrelane {

// The tray's menu: one row per fact and command, as trayMenuRows() lists
// them for the state shown ("Open Kestrelane"; the task in focus with its
// commands; the running session, whether its websites are blocked and "End
// Session", or "Protection Off", or that websites are still blocked without
// a session; "Quit").
//
// The rows are plain menu items, rebuilt in place: while the rows keep their
// kinds only their texts change (a menu that is open stays usable), and
// otherwise the menu's items are made again, so it holds exactly the rows
// shown and nothing of an earlier state can be drawn. The lines that tell a
// fact are enabled items that do nothing when chosen: the arrow keys reach
// them and a screen reader reads them, which a disabled item or a widget in
// the menu is not (and where the menu is shown by the desktop over D-Bus,
// widgets are not shown at all). The task's title reads in the headline
// font; the protection line carries a dot in the window's status colours.
//
// The menu knows nothing of the model: the task and session commands come
// out as signals, and the shell gives the two things it cannot ask for that
// way: open (or raise) the main window, and quit the app (ending the event
// loop; the model then lets a privileged write in progress finish before the
// app exits).
class MenuBarContent : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openWindow;
        std::function<void()> quit;
    };

    explicit MenuBarContent(Actions actions, QObject* parent = nullptr);
    ~MenuBarContent() override;

    // Lines longer than this are cut with "…"; of a longer text only its
    // start is measured.
    static constexpr int maximumLineWidth = 360;
    static constexpr qsizetype maximumLineLength = 500;

    // The menu, owned by this object; hand it to the tray icon.
    QMenu* menu() const { return menu_.get(); }

    // Brings the rows in line with `state`.
    void display(const TrayMenuState& state);
    // The rows shown, in order.
    const std::vector<TrayMenuRow>& rows() const { return rows_; }

signals:
    void pauseRequested();
    void completeRequested();
    void resumeRequested();
    void endSessionRequested();
    // The menu is about to open: its owner brings it up to date now.
    void aboutToShow();

private:
    void rebuild(const std::vector<TrayMenuRow>& rows);
    QAction* addRow(const TrayMenuRow& row);
    void showRow(QAction* action, const TrayMenuRow& row);
    void run(TrayMenuRow::Command command);

    Actions actions_;
    std::unique_ptr<QMenu> menu_;
    std::vector<TrayMenuRow> rows_;
};

} // namespace kestrelane
