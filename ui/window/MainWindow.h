#pragma once

#include "ui/window/DashboardView.h"

#include <QMainWindow>
#include <filesystem>

namespace kestrelane {

// The app's main window, "Kestrelane", with DashboardView as its content. It
// opens where it was when it last closed, when `placementFile` remembers
// that and its screen still exists; otherwise at 1040 x 780, made smaller to
// fit a smaller screen (less its panels) with room for the title bar. It is
// never smaller than 860 x 520, which fits a 1024 x 600 screen, but where the
// screen it opens on is smaller (1366 x 768 at a scale of 1.5 is 910 x 512):
// then the whole window fits that screen. Closing it
// remembers its place in `placementFile` (none: nothing is remembered) and
// destroys it, and with it the content (which ends the loop); opening the
// window again builds a new one.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1040, 780};
    static constexpr QSize minimumSize{860, 520};
    // Room left for the window manager's title bar and borders before the
    // window has been shown (and its own are known).
    static constexpr QMargins decorationAllowance{8, 40, 8, 8};

    MainWindow(AppModel& model, ViewContext& context, std::filesystem::path placementFile = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    DashboardView* dashboard() const { return dashboard_; }

    // Shows the window in front: restored from minimised, raised, activated.
    void bringToFront();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Writes where the window is now to the placement file.
    void rememberPlacement();

    DashboardView* dashboard_;
    std::filesystem::path placementFile_;
};

} // namespace kestrelane
