#pragma once

#include "DashboardView.h"

#include <QMainWindow>

namespace kestrelane {

// The app's main window, "Kestrelane": 1040 x 780 at first, never smaller
// than 860 x 680, with DashboardView as its content. Closing it destroys it,
// and with it the content (which ends the loop); opening the window again
// builds a new one.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1040, 780};
    static constexpr QSize minimumSize{860, 680};

    MainWindow(AppModel& model, ViewContext& context, LoopOptions loop = {},
               QWidget* parent = nullptr);

    DashboardView* dashboard() const { return dashboard_; }

    // Shows the window in front: restored from minimised, raised, activated.
    void bringToFront();

private:
    DashboardView* dashboard_;
};

} // namespace kestrelane
