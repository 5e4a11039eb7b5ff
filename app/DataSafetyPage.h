#pragma once

#include "app/BackupStatus.h"

#include <QString>
#include <optional>
#include <string_view>

namespace kestrelane {

// What the data-safety page shows: its header; the daily backup card (the
// backup status, what the copies are, "Back Up Now"); the portable backup
// card ("Export Backup…" through the save panel); the restore card ("Restore
// Backup…" through the open panel); and the question a restore asks first.
struct DataSafetyPage {
    // The status line that heads the daily backup card.
    struct Status {
        QString text;
        BackupStatus::Level level = BackupStatus::Level::ok;
        // The shield, or a warning while the status asks for attention.
        std::string_view symbol;
        // Under it, the last export or restore ("Exported · …"); none before
        // either.
        std::optional<QString> lastTransfer;

        bool operator==(const Status&) const = default;
    };
    // A card: its heading (none on the daily card, which the status heads),
    // what it does, and its button's title.
    struct Card {
        QString heading;
        QString explanation;
        QString button;

        bool operator==(const Card&) const = default;
    };
    // The question before a restore: its title, what it adds, and its two
    // buttons.
    struct RestoreQuestion {
        QString title;
        QString detail;
        QString restore;
        QString cancel;

        bool operator==(const RestoreQuestion&) const = default;
    };

    QString title;
    QString subtitle;
    Status status;
    Card daily;
    Card portable;
    Card restore;
    // The name the save panel offers for an exported backup.
    QString exportName;
    RestoreQuestion restoreQuestion;

    bool operator==(const DataSafetyPage&) const = default;
};

DataSafetyPage dataSafetyPage(const BackupStatus& status);

} // namespace kestrelane
