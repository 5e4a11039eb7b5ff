#pragma once

#include "ui/toolkit/PageFrame.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kestrelane {

class ActionButton;
class AppModel;
class DataSafetyPageModel;
class StatusAnnouncer;
class SymbolLabel;
class UpdateCoalescer;
struct ViewContext;

// The page of the destination "Data Safety": the daily backup card (the
// model's backup status: the day's backup and the last export or restore;
// "Back Up Now"), the portable backup card ("Export
// Backup…" through the save panel) and the restore card ("Restore Backup…"
// through the open panel and the confirmation "Restore this backup?").
//
// The only state is the file chosen for a restore and not yet confirmed or
// declined: it is set when the open panel returns a file, which shows the
// confirmation, and cleared by either of its buttons and by any other way the
// confirmation closes; "Restore Backup" clears it before the restore starts.
class DataSafetyView : public PageFrame {
    Q_OBJECT

public:
    DataSafetyView(AppModel& model, ViewContext& context, QWidget* parent = nullptr);

    void refresh();

    // The day's backup, and under it the last export or restore (hidden
    // before either).
    SymbolLabel* statusLabel() const { return status_; }
    SymbolLabel* transferLabel() const { return transfer_; }
    ActionButton* backUpNowButton() const { return backUpNow_; }
    ActionButton* exportButton() const { return export_; }
    ActionButton* restoreButton() const { return restore_; }

    // The file awaiting the confirmation, if any.
    const std::optional<std::filesystem::path>& restorePath() const { return restorePath_; }
    // The open confirmation and its two buttons; null while none is shown.
    QMessageBox* confirmation() const { return confirmation_; }
    QAbstractButton* confirmRestoreButton() const;
    QAbstractButton* cancelRestoreButton() const;

    // "Restore Backup…": the open panel, then the confirmation.
    void chooseRestore();

private:
    void exportBackup();
    void confirmRestore(const std::filesystem::path& file);

    AppModel& model_;
    ViewContext& context_;
    DataSafetyPageModel* page_;
    SymbolLabel* status_ = nullptr;
    SymbolLabel* transfer_ = nullptr;
    StatusAnnouncer* announcer_ = nullptr;
    StatusAnnouncer* transferAnnouncer_ = nullptr;
    ActionButton* backUpNow_ = nullptr;
    ActionButton* export_ = nullptr;
    ActionButton* restore_ = nullptr;
    std::optional<std::filesystem::path> restorePath_;
    QPointer<QMessageBox> confirmation_;
    QPointer<QAbstractButton> confirmButton_;
    QPointer<QAbstractButton> cancelButton_;
    UpdateCoalescer* coalescer_ = nullptr;
};

} // namespace kestrelane
