/*
 * Checks the data safety page in two ways: the plain dataSafetyPage function, given hand-built
 * backup statuses, and DataSafetyPageModel, built over the app model that AppFixture composes. The
 * first test ties the symbol to the status level and checks that text, level and whether there is
 * a last transfer all pass through unchanged. The second checks the fixed wording of the cards and
 * the restore question, and that only a new backup status raises the model's changed signal.
 */
#include "app/DataSafetyPage.h"
#include "app/DataSafetyPageModel.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::AppFixture;

// The symbol follows the status's level, whatever its words: a failure
// reworded still shows the warning, never the shield of a success.
TEST(DataSafetyPage, TheStatusSymbolFollowsItsLevelNotItsWords) {
    using Level = BackupStatus::Level;
    // Each case pairs a status with the symbol it should get. The reworded cases give a worried
    // message the ok level and a calm one needsAttention, so only the level can explain the
    // symbol.
    const struct {
        BackupStatus status;
        std::string_view symbol;
    } cases[] = {
        {BackupStatus::preparing(), "checkmark.shield.fill"},
        {BackupStatus::nothingToBackUp(), "checkmark.shield.fill"},
        {{"Protected today", Level::ok, BackupStatus::exported("/x/Kestrelane Backup.json")},
         "checkmark.shield.fill"},
        {BackupStatus::failed(), "exclamationmark.triangle.fill"},
        {{"Backup needs attention", Level::ok}, "checkmark.shield.fill"},
        {{"Something went wrong", Level::needsAttention}, "exclamationmark.triangle.fill"},
        {{"No backup yet today \u00b7 last: Kestrelane-2026-12-13.json", Level::needsAttention},
         "exclamationmark.triangle.fill"},
    };
    for (const auto& c : cases) {
        // The trace names the failing case by its status text, since all the cases run inside one
        // test.
        SCOPED_TRACE(c.status.text);
        const DataSafetyPage::Status shown = dataSafetyPage(c.status).status;
        EXPECT_EQ(shown.text, QString::fromStdString(c.status.text));
        EXPECT_EQ(shown.level, c.status.level);
        EXPECT_EQ(shown.symbol, c.symbol);
        // Only the presence of the transfer line is compared here; its wording is checked below
        // with the combined status.
        EXPECT_EQ(shown.lastTransfer.has_value(), c.status.lastTransfer.has_value());
    }
    // An export or restore is told under the day's backup, not in its place.
    const BackupStatus both{"Protected today \u00b7 Kestrelane-2026-12-14.json", Level::ok,
                            BackupStatus::restored("/x/backup.json")};
    // The status text stays the day's backup message, unchanged. The restore, given only as a
    // path, becomes a separate line: Restored, then the file's last path component, so
    // /x/backup.json reads as backup.json.
    EXPECT_EQ(dataSafetyPage(both).status.text,
              QStringLiteral("Protected today \u00b7 Kestrelane-2026-12-14.json"));
    EXPECT_EQ(dataSafetyPage(both).status.lastTransfer,
              QStringLiteral("Restored \u00b7 backup.json"));
}

TEST(DataSafetyPageModel, ShowsTheCardsAndFollowsOnlyTheBackupStatus) {
    AppFixture fixture;
    const auto model = fixture.compose();
    DataSafetyPageModel safety(*model);
    // Counts changed signals, so the test can tell which published values the model reacts to.
    int heard = 0;
    QObject::connect(&safety, &PageModel::changed, [&heard] { ++heard; });

    const DataSafetyPage page = safety.page();
    EXPECT_EQ(page.title, QStringLiteral("Data Safety"));
    EXPECT_EQ(page.status.text, QStringLiteral("Preparing backup\u2026"));
    EXPECT_EQ(page.daily.button, QStringLiteral("Back Up Now"));
    EXPECT_EQ(page.portable,
              (DataSafetyPage::Card{QStringLiteral("Portable backup"),
                                    QStringLiteral("Export a complete JSON backup you can keep on "
                                                   "another drive."),
                                    QStringLiteral("Export Backup\u2026")}));
    EXPECT_EQ(page.restore.button, QStringLiteral("Restore Backup\u2026"));
    EXPECT_EQ(page.exportName, QStringLiteral("Kestrelane Backup.json"));
    EXPECT_EQ(page.restoreQuestion,
              (DataSafetyPage::RestoreQuestion{
                  QStringLiteral("Restore this backup?"),
                  QStringLiteral("Your current database will be backed up first."),
                  QStringLiteral("Restore Backup"), QStringLiteral("Cancel")}));

    // A new time is published but must not reach this page, so heard stays 0. The failed backup
    // status that follows raises exactly one change and switches the symbol to the warning.
    testing::published(*model).setNow(AppFixture::start().advanced(1));
    EXPECT_EQ(heard, 0);
    testing::published(*model).setBackupStatus(BackupStatus::failed());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(safety.page().status.symbol, "exclamationmark.triangle.fill");
}

} // namespace
} // namespace kestrelane
