/*
 * Builds the data-safety page's fixed texts around the current backup status; only the status
 * line, its symbol and the last transfer come from the status, and the rest is constant.
 */
#include "app/DataSafetyPage.h"

#include "qtsupport/QText.h"

namespace kestrelane {

namespace {

// Any level other than needsAttention falls through to the shield symbol.
std::string_view statusSymbol(BackupStatus::Level level) {
    switch (level) {
    case BackupStatus::Level::needsAttention:
        return "exclamationmark.triangle.fill";
    case BackupStatus::Level::ok:
        break;
    }
    return "checkmark.shield.fill";
}

} // namespace

DataSafetyPage dataSafetyPage(const BackupStatus& status) {
    return {
        .title = QStringLiteral("Data Safety"),
        .subtitle = QStringLiteral(
            "Your tasks and history stay on this computer, with independent recovery copies."),
        .status = {qtext(status.text), status.level, statusSymbol(status.level),
                   status.lastTransfer ? std::optional(qtext(*status.lastTransfer)) : std::nullopt},
        .daily = {QString(),
                  QStringLiteral("A daily copy is stored in Documents/Kestrelane Backups. Every "
                                 "edit also preserves the previous database version."),
                  QStringLiteral("Back Up Now")},
        .portable = {QStringLiteral("Portable backup"),
                     QStringLiteral("Export a complete JSON backup you can keep on another drive."),
                     QStringLiteral("Export Backup\u2026")},
        .restore = {QStringLiteral("Restore"),
                    QStringLiteral("Kestrelane validates the backup and preserves your current "
                                   "database before restoring."),
                    QStringLiteral("Restore Backup\u2026")},
        .exportName = QStringLiteral("Kestrelane Backup.json"),
        .restoreQuestion = {QStringLiteral("Restore this backup?"),
                            QStringLiteral("Your current database will be backed up first."),
                            QStringLiteral("Restore Backup"), QStringLiteral("Cancel")},
    };
}

} // namespace kestrelane
