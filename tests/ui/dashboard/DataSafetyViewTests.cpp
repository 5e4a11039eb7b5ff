/*
 * Tests of the data-safety page, each built over a fixture whose model has already recovered, so
 * the day's backup exists before the page is made. The page shows what the model publishes: a test
 * either sets the backup status directly or clicks a button whose action runs asynchronously, then
 * waits for the published value and calls settle() before reading labels. The fake file picker
 * hands out its queued answers, one for each panel it opens, and std::nullopt stands for a
 * cancelled panel. Restoring takes two steps: choosing a file sets restorePath() and opens the
 * confirmation box, and confirming or declining clears both.
 */
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "core/model/FocusTask.h"
#include "core/store/LocalStore.h"
#include "core/support/Files.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "ui/dashboard/DataSafetyView.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <set>

namespace kestrelane {
namespace {

namespace fs = std::filesystem;
using testing::AppFixture;
using testing::RecoveredFixture;
using testing::settle;
using testing::waitUntil;

// The line a recovered fixture shows, because recovery has already written that day's backup, the
// same file BackUpNowWritesTheCurrentData reads back.
const std::string protectedToday = "Protected today \u00b7 Kestrelane-2026-12-14.json";

// Each status is published straight into the model, not reached through actions, so that every
// symbol and tone can be checked against one page.
TEST(DataSafetyView, ShowsTheBackupStatusWithASymbolForItsOutcome) {
    RecoveredFixture fixture;
    DataSafetyView page(*fixture.model, fixture.context);
    EXPECT_EQ(page.statusLabel()->text(), qtext(protectedToday));

    struct Case {
        BackupStatus status;
        const char* symbol;
        Tone tone;
    };
    using Level = BackupStatus::Level;
    // Cases built from text alone take BackupStatus's default level and must show the green
    // shield. Only the two that pass Level::needsAttention switch to the orange triangle.
    const Case cases[] = {
        {{"Preparing backup\u2026"}, "checkmark.shield.fill", Tone::green},
        {{"Nothing to back up yet"}, "checkmark.shield.fill", Tone::green},
        {{protectedToday}, "checkmark.shield.fill", Tone::green},
        // What asks for attention is a warning, not the shield of success.
        {{"Backup needs attention", Level::needsAttention},
         "exclamationmark.triangle.fill",
         Tone::orange},
        {{"No backup yet today \u00b7 last: Kestrelane-2026-12-13.json", Level::needsAttention},
         "exclamationmark.triangle.fill",
         Tone::orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.text);
        // settle() lets the page pick up the newly published status before its label, symbol and
        // tone are read.
        testing::published(*fixture.model).setBackupStatus(c.status);
        settle();
        EXPECT_EQ(page.statusLabel()->text(), qtext(c.status.text));
        EXPECT_EQ(page.statusLabel()->image()->symbol(), c.symbol);
        EXPECT_EQ(page.statusLabel()->textLabel()->tone(), c.tone);
    }
}

// With no state file written, recovery starts from nothing, and the page must not open an alert or
// set an editor error for that.
TEST(DataSafetyView, AFirstRunSaysThereIsNothingToBackUpYetWithoutAnAlert) {
    testing::ViewFixture fixture; // nothing saved yet: no state file
    const auto model = fixture.compose();
    testing::await(model->heartbeat().recover());
    DataSafetyView page(*model, fixture.context);
    settle();
    EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Nothing to back up yet"));

    // Each button says the same, and nothing is written.
    const fs::path exported = fixture.folder / "Kestrelane Backup.json";
    // One answer only: the export's save panel consumes it, and "Back Up Now" opens no panel.
    fixture.filePicker.answers = {exported};
    for (ActionButton* button : {page.backUpNowButton(), page.exportButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        // Resetting to "preparing" before each click means the wait below can only pass once this
        // click's own action has published "Nothing to back up yet" again.
        testing::published(*model).setBackupStatus(BackupStatus::preparing());
        button->click();
        ASSERT_TRUE(waitUntil(
            [&] { return model->published().backupStatus().text == "Nothing to back up yet"; }));
        settle();
        EXPECT_EQ(page.statusLabel()->text(), QStringLiteral("Nothing to back up yet"));
        EXPECT_FALSE(model->published().editorError());
    }
    // The export's target and the daily backup folder must both be absent, so neither button wrote
    // anything.
    EXPECT_FALSE(fs::exists(exported));
    EXPECT_FALSE(fs::exists(fixture.dailyBackupFolder()));
}

TEST(DataSafetyView, TheRestoreQuestionIsWideEnoughForItsTitleAndMessage) {
    // The box's size is checked at every UI font size, because larger text can push the title or
    // message onto a second line.
    for (const int points : testing::uiFontSizes) {
        SCOPED_TRACE(points);
        const testing::ApplicationFontSize font(points);
        RecoveredFixture fixture;
        DataSafetyView page(*fixture.model, fixture.context);
        page.resize(760, 600);
        page.show();
        fixture.filePicker.answers = {fixture.folder / "backup.json"};
        page.restoreButton()->click();
        settle();
        QMessageBox* box = page.confirmation();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        // These are Qt's own object names for a QMessageBox's question and informative labels.
        auto* question = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_TRUE(question);
        ASSERT_TRUE(message);
        // The question stands out above its message.
        EXPECT_EQ(question->text(), QStringLiteral("Restore this backup?"));
        EXPECT_GE(question->font().weight(), QFont::DemiBold);
        EXPECT_GT(question->font().weight(), message->font().weight());
        // Both on one line each, and the box wider than its title.
        for (const QLabel* label : {question, message}) {
            SCOPED_TRACE(label->text().toStdString());
            // A wrapping label fits on one line when the height it needs at its own width equals
            // the height it needs with unlimited width.
            if (label->wordWrap()) {
                EXPECT_EQ(label->heightForWidth(label->width()),
                          label->heightForWidth(QWIDGETSIZE_MAX));
            }
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        }
        QFont title = QApplication::font();
        title.setBold(true);
        // The box must be wider than its bold window title by at least 120 pixels.
        EXPECT_GE(box->width(), QFontMetrics(title).horizontalAdvance(box->windowTitle()) + 120);
        // Cancelling closes the box before the fixture and page for the next font size are made.
        page.cancelRestoreButton()->click();
        settle();
    }
}

TEST(DataSafetyView, BackUpNowWritesTheCurrentData) {
    RecoveredFixture fixture;
    DataSafetyView page(*fixture.model, fixture.context);
    const fs::path daily = fixture.dailyBackupFolder() / "Kestrelane-2026-12-14.json";
    // The copy recovery wrote for this day, kept so the test can show that "Back Up Now" replaces
    // it.
    const std::string firstCopy = readFile(daily);
    // A change after the day's first copy.
    LocalStore(fixture.stateFile()).updateAtomically([](PersistedState& state) {
        state.tasks.push_back(testing::makeTask("Later", std::nullopt, AppFixture::start()));
        state.revision += 1;
    });

    page.backUpNowButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return fixture.model->published().backupStatus().text != protectedToday; }));
    // The daily file now equals the current state file byte for byte and differs from the earlier
    // copy.
    EXPECT_EQ(readFile(daily), readFile(fixture.stateFile()));
    EXPECT_NE(readFile(daily), firstCopy);
    settle();
    const QString shown = page.statusLabel()->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Backed up today at "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" \u00b7 Kestrelane-2026-12-14.json")));
    EXPECT_EQ(page.statusLabel()->image()->symbol(), "checkmark.shield.fill");
}

TEST(DataSafetyView, CancelledPanelsChangeNothing) {
    RecoveredFixture fixture;
    DataSafetyView page(*fixture.model, fixture.context);
    // Two cancelled answers, one for the export's save panel and one for the restore's open panel.
    fixture.filePicker.answers = {std::nullopt, std::nullopt};

    page.exportButton()->click();
    page.restoreButton()->click();
    settle();

    // Only the save panel suggests a name, so a single suggestion and a single open panel show
    // that each button opened exactly one panel.
    EXPECT_EQ(fixture.filePicker.suggestedNames,
              std::vector<QString>{QStringLiteral("Kestrelane Backup.json")});
    EXPECT_EQ(fixture.filePicker.openPanels, 1);
    EXPECT_EQ(page.confirmation(), nullptr);
    EXPECT_FALSE(page.restorePath());
    EXPECT_EQ(fixture.model->published().backupStatus().text, protectedToday);
    EXPECT_FALSE(fixture.model->published().editorError());
}

TEST(DataSafetyView, ExportsTheStateFileUnderTheChosenName) {
    RecoveredFixture fixture;
    DataSafetyView page(*fixture.model, fixture.context);
    page.show();
    settle();
    // The transfer line stays hidden until something has been exported or restored.
    EXPECT_FALSE(page.transferLabel()->isVisible());
    const fs::path target = fixture.folder / "Elsewhere" / "Kestrelane Backup.json";
    fixture.filePicker.answers = {target};

    page.exportButton()->click();
    // The export reports through lastTransfer, a separate field from the day's status text.
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->published().backupStatus().lastTransfer ==
               "Exported \u00b7 Kestrelane Backup.json";
    }));
    settle();
    // Told under the day's backup, which keeps its line.
    EXPECT_EQ(page.statusLabel()->text(), qtext(protectedToday));
    EXPECT_EQ(page.transferLabel()->text(), QStringLiteral("Exported · Kestrelane Backup.json"));
    EXPECT_TRUE(page.transferLabel()->isVisible());
    EXPECT_EQ(readFile(target), readFile(fixture.stateFile()));

    // A later "Back Up Now" changes the day's line and keeps the export's.
    page.backUpNowButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return fixture.model->published().backupStatus().text != protectedToday; }));
    settle();
    EXPECT_TRUE(page.statusLabel()->text().startsWith(QStringLiteral("Backed up today at ")));
    EXPECT_EQ(page.transferLabel()->text(), QStringLiteral("Exported · Kestrelane Backup.json"));
}

// A valid backup, "backup.json", holding one task the current data lacks.
fs::path writeBackupWithATask(const RecoveredFixture& fixture) {
    // The backup is saved from the initial state plus one task. The fixture's model has no tasks,
    // so a task count of one afterwards shows the backup was loaded.
    const fs::path backup = fixture.folder / "backup.json";
    PersistedState other = PersistedState::initial();
    other.tasks = {testing::makeTask("From the backup", std::nullopt, AppFixture::start())};
    LocalStore(backup).save(other);
    return backup;
}

// How the confirmation is left without restoring.
enum class Decline { cancelButton, escapeKey, closed };

TEST(DataSafetyView, DecliningTheConfirmationLeavesNothingChosen) {
    for (const Decline decline : {Decline::cancelButton, Decline::escapeKey, Decline::closed}) {
        // The trace shows the enum's value: 0 for the cancel button, 1 for Escape, 2 for a closed
        // window.
        SCOPED_TRACE(static_cast<int>(decline));
        RecoveredFixture fixture;
        DataSafetyView page(*fixture.model, fixture.context);
        const fs::path backup = writeBackupWithATask(fixture);
        const std::string current = readFile(fixture.stateFile());
        fixture.filePicker.answers = {backup};

        page.restoreButton()->click();
        ASSERT_NE(page.confirmation(), nullptr);
        EXPECT_EQ(page.restorePath(), backup);
        EXPECT_EQ(page.confirmation()->text(), QStringLiteral("Restore this backup?"));
        EXPECT_EQ(page.confirmation()->informativeText(),
                  QStringLiteral("Your current database will be backed up first."));
        EXPECT_EQ(page.confirmRestoreButton()->text(), QStringLiteral("Restore Backup"));
        EXPECT_EQ(page.cancelRestoreButton()->text(), QStringLiteral("Cancel"));

        // Each way out must end in the same place: no chosen path, no box, and the state file and
        // status untouched.
        switch (decline) {
        case Decline::cancelButton:
            page.cancelRestoreButton()->click();
            break;
        case Decline::escapeKey:
            QTest::keyClick(page.confirmation(), Qt::Key_Escape);
            break;
        case Decline::closed:
            page.confirmation()->close();
            break;
        }
        settle();
        EXPECT_FALSE(page.restorePath());
        EXPECT_EQ(page.confirmation(), nullptr);
        EXPECT_EQ(readFile(fixture.stateFile()), current);
        EXPECT_TRUE(fixture.model->derived().tasks().empty());
        EXPECT_EQ(fixture.model->published().backupStatus().text, protectedToday);

        // The next choice asks afresh.
        fixture.filePicker.answers = {backup};
        // A second choice must open a new confirmation for the same path, so declining leaves
        // nothing behind that blocks asking again.
        page.restoreButton()->click();
        ASSERT_NE(page.confirmation(), nullptr);
        EXPECT_EQ(page.restorePath(), backup);
        page.cancelRestoreButton()->click();
    }
}

TEST(DataSafetyView, RestoresAConfirmedBackup) {
    RecoveredFixture fixture;
    DataSafetyView page(*fixture.model, fixture.context);
    const fs::path backup = writeBackupWithATask(fixture);
    fixture.filePicker.answers = {backup};

    page.restoreButton()->click();
    ASSERT_NE(page.confirmRestoreButton(), nullptr);
    // Confirming clears restorePath() at once, and the restore itself is only awaited afterwards.
    page.confirmRestoreButton()->click();
    // The choice is cleared before the restore has run.
    EXPECT_FALSE(page.restorePath());

    // The restore reports itself through lastTransfer, which names the file it came from.
    ASSERT_TRUE(waitUntil([&] {
        return fixture.model->published().backupStatus().lastTransfer ==
               "Restored \u00b7 backup.json";
    }));
    settle();
    EXPECT_EQ(page.confirmation(), nullptr);
    ASSERT_EQ(fixture.model->derived().tasks().size(), 1u);
    EXPECT_EQ(fixture.model->derived().tasks()[0].title, "From the backup");
    // Restoring leaves the day's backup line as it was and adds only the transfer line below it.
    EXPECT_EQ(page.statusLabel()->text(), qtext(protectedToday));
    EXPECT_EQ(page.transferLabel()->text(), QStringLiteral("Restored · backup.json"));
}

TEST(DataSafetyView, ARejectedBackupLeavesTheStatusAndShowsTheMessage) {
    RecoveredFixture fixture;
    DataSafetyView page(*fixture.model, fixture.context);
    const fs::path broken = fixture.folder / "broken.json";
    // Valid JSON that is not a saved state, so the restore is refused after confirmation rather
    // than at the open panel.
    testing::writeTextFile(broken, "{\"not\": \"a state\"}");
    fixture.filePicker.answers = {broken};

    page.restoreButton()->click();
    page.confirmRestoreButton()->click();
    // The refusal is reported through editorError, while the day's status stays as it was and no
    // task arrives.
    ASSERT_TRUE(waitUntil([&] { return fixture.model->published().editorError().has_value(); }));
    EXPECT_EQ(fixture.model->published().backupStatus().text, protectedToday);
    EXPECT_TRUE(fixture.model->derived().tasks().empty());
}

TEST(DataSafetyView, ItsCardsComeInOneWidth) {
    // One wide size and one narrow size, so the check covers both the wide layout and the narrow
    // one.
    for (const QSize size : {QSize(812, 628), QSize(480, 628)}) {
        SCOPED_TRACE(size.width());
        RecoveredFixture fixture;
        DataSafetyView page(*fixture.model, fixture.context);
        page.resize(size);
        page.show();
        settle();
        // Distinct pairs of left edge and width, so a set with one element means every card lines
        // up in a single column of one width.
        std::set<std::pair<int, int>> spans; // left edge and width
        for (const Card* card : page.findChildren<Card*>()) {
            spans.insert({card->mapTo(&page, QPoint()).x(), card->width()});
        }
        EXPECT_EQ(spans.size(), 1u);
        // Each card's text fits it, wrapped where the column is narrow.
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            // Only visible labels that wrap are checked, since those are the ones whose height
            // depends on the column width.
            if (label->isVisible() && label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << label->text().toStdString();
            }
        }
    }
}

} // namespace
} // namespace kestrelane
