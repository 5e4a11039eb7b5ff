#pragma once

#include "app/AppTypes.h"
#include "app/ProtectionStatusLine.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>

class QListWidget;
class QSplitter;
class QVBoxLayout;

namespace kestrelane {

class AppModel;
class DataFileWays;
class EditorSheet;
class ErrorAlert;
class FocusRing;
class ReturnPress;
class StatusInset;
class SymbolLabel;
struct DataNotice;
class UpdateCoalescer;
class WindowModel;
struct ViewContext;

// The content of the main window: a sidebar of the six destinations under the
// title "Wrenmoor", with the protection status line at its foot, beside the
// detail area, which shows the page of the model's destination (Today when it
// has none). While the data file cannot be used, the window model's data
// notice shows above the page, or in place of a page of tasks that cannot be
// shown. It also owns the task-editor sheet, the error alert and what the
// status line's buttons do (DataFileWays). It also shows the ring around the
// control that has the keyboard focus, and lets Return and Enter press the
// focused button. Everything follows the window model, at most once per
// event-loop turn. It starts nothing: the app's loop is AppShell's.
class DashboardView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 212;

    DashboardView(AppModel& model, ViewContext& context, QWidget* parent = nullptr);
    ~DashboardView() override;

    QListWidget* sidebar() const { return list_; }
    StatusInset* statusInset() const { return inset_; }
    // The page in the detail area and the destination it was built for; in
    // place of a page of tasks that cannot be shown, the data notice.
    QWidget* page() const { return page_; }
    bool showsNoticePage() const { return noticePage_; }
    // The data notice over the page (hidden while there is none).
    SymbolLabel* notice() const { return notice_; }
    Destination pageDestination() const { return pageDestination_; }
    EditorSheet* editorSheet() const { return sheet_; }
    ErrorAlert* alert() const { return alert_; }
    // The confirmation asked before starting afresh; null while none shows.
    QMessageBox* startAfreshConfirmation() const;

    // Brings everything in line with the model now (the coalescer does this
    // once per event-loop turn after a publication).
    void refresh();

private:
    QWidget* buildSidebar();
    void showPage(Destination destination);
    void refreshNotice(const std::optional<DataNotice>& notice);
    void syncSelection();
    void refreshInset();

    AppModel& model_;
    ViewContext& context_;
    QListWidget* list_ = nullptr;
    StatusInset* inset_ = nullptr;
    WindowModel* window_ = nullptr;
    DataFileWays* ways_ = nullptr;
    QVBoxLayout* detail_ = nullptr;
    QPointer<QWidget> page_;
    Destination pageDestination_ = Destination::today;
    bool noticePage_ = false;
    SymbolLabel* notice_ = nullptr;
    EditorSheet* sheet_ = nullptr;
    ErrorAlert* alert_ = nullptr;
    FocusRing* focusRing_ = nullptr;
    ReturnPress* returnPress_ = nullptr;
    UpdateCoalescer* coalescer_ = nullptr;
};

} // namespace kestrelane
