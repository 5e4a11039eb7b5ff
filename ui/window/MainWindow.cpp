#include "MainWindow.h"

namespace kestrelane {

MainWindow::MainWindow(AppModel& model, ViewContext& context, LoopOptions loop, QWidget* parent)
    : QMainWindow(parent), dashboard_(new DashboardView(model, context, std::move(loop), this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("dashboard"));
    setWindowTitle(QStringLiteral("Kestrelane"));
    setMinimumSize(minimumSize);
    resize(defaultSize);
    setCentralWidget(dashboard_);
}

void MainWindow::bringToFront() {
    if (isMinimized()) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    show();
    raise();
    activateWindow();
}

} // namespace kestrelane
