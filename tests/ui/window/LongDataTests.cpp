// Data of any length on every page: a task's title and notes, a group's name
// and a rule of 200,000 characters each (an agent stores them; only its
// 4 MiB input cap limits them), there at start and arriving while the
// window shows. Every text the data controls reaches the screen through a
// label that lays out only what it shows, or a line shortened measuring only
// what shows; the editor holds the whole text.

#include "app/BlockingActions.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/TaskDraft.h"
#include "core/model/FocusTask.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/UiTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "tests/ui/planner/PlannerTesting.h"
#include "ui/dashboard/MenuBarContent.h"
#include "ui/planner/TaskEditorView.h"
#include "ui/shell/TrayIcon.h"
#include "ui/toolkit/ClampedLabel.h"
#include "ui/toolkit/ClampedText.h"
#include "ui/window/DashboardView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

namespace kestrelane {
namespace {

using testing::await;
using testing::december;
using testing::plannerTask;
using testing::settle;

const std::string& longText() {
    static const std::string text(200'000, 'x');
    return text;
}

// The long text as a title in focus, as a done task's, on a later day and
// unscheduled; as notes; as the group's name and one of its rules.
PersistedState longData() {
    PersistedState state = PersistedState::initial();
    const Instant start = testing::AppFixture::start();
    state.tasks = {
        plannerTask(longText(), december(14),
                    [&](FocusTask& t) {
                        t.status = TaskStatus::active;
                        t.notes = longText();
                        t.startedAt = start.advanced(-600);
                        t.activeSegmentStartedAt = start.advanced(-600);
                    }),
        plannerTask(longText(), december(14),
                    [&](FocusTask& t) {
                        t.status = TaskStatus::completed;
                        t.completedAt = start.advanced(-60);
                    }),
        plannerTask(longText(), december(16)),
        plannerTask(longText(), std::nullopt),
    };
    state.groups.front().name = longText();
    state.groups.front().rules.push_back({Uuid::random(), longText(), true});
    state.revision = 1;
    return state;
}

// No label shows a text from data whole: a plain label lays all of its
// text out (at several widths), so none holds a long one; a clamped label
// lays out what its lines show.
void expectOnlyWhatShowsLaidOut(QWidget& shown, const std::string& where) {
    int clamped = 0;
    for (QLabel* label : shown.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(shown.window())) {
            continue;
        }
        SCOPED_TRACE(where + ": " + label->text().left(40).toStdString());
        if (auto* lines = qobject_cast<ClampedLabel*>(label)) {
            const int perLine =
                lines->width() / std::max(1, lines->fontMetrics().averageCharWidth()) + 8;
            EXPECT_LE(lines->paintedLength(), 2 * ClampedText::mostLines * perLine);
            clamped += lines->text().size() == static_cast<qsizetype>(longText().size()) ? 1 : 0;
        } else {
            EXPECT_LT(label->text().size(), 1000);
        }
    }
    if (where.starts_with("today")) {
        EXPECT_GE(clamped, 2) << "the focus card's title and the done task's";
    }
}

void expectBoundedEverywhere(testing::RecoveredFixture& fixture, DashboardView& view,
                             const std::string& state) {
    for (const Destination destination : Destination::allCases) {
        fixture.model->setDestination(destination);
        settle();
        settle();
        expectOnlyWhatShowsLaidOut(view, std::string(destination.rawValue()) + state);
    }
}

TEST(LongData, EveryPageLaysOutOnlyWhatShowsAtStartAndWhenItArrives) {
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "at start" : "arriving");
        testing::RecoveredFixture fixture(atStart ? longData() : PersistedState::initial());
        QPointer<HeartbeatLoop> loop;
        const auto finishLoop =
            qScopeGuard([&] { EXPECT_TRUE(testing::waitUntil([&] { return loop.isNull(); })); });
        testing::LoopedDashboard view(*fixture.model, fixture.context);
        loop = view.loop();
        view.resize(testing::smallScreenWindowSize());
        view.show();
        settle();
        if (!atStart) {
            // Written by the tool while the window shows.
            fixture.writeState(longData());
            fixture.clock.advance(1);
            await(fixture.model->heartbeat().beat());
            settle();
            ASSERT_EQ(fixture.model->derived().tasks().front().title, longText());
        }
        expectBoundedEverywhere(fixture, view, "");
        await(fixture.model->blocking().startSession());
        expectBoundedEverywhere(fixture, view, " during a session");

        // The editor holds the title and the notes whole.
        fixture.model->setSelectedTask(fixture.model->derived().taskInFocus());
        settle();
        auto* editor = view.findChild<TaskEditorView*>();
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->titleField()->text().size(), 200'000);
        EXPECT_EQ(editor->notesField()->toPlainText().size(), 200'000);
        // Typed at its end, the title is edited whole (a field's default
        // limit once cut it to 32,767 characters).
        editor->titleField()->end(false);
        QTest::keyClick(editor->titleField(), Qt::Key_A);
        EXPECT_EQ(editor->draft().task.title, longText() + "a");
        // One word longer than a line wraps anywhere: wrapping at word
        // boundaries scans it to its end for each line.
        EXPECT_EQ(editor->notesField()->wordWrapMode(), QTextOption::WrapAnywhere);
        EXPECT_EQ(editor->notesField()->horizontalScrollBar()->maximum(), 0);
        expectOnlyWhatShowsLaidOut(*editor, "the task editor");
        fixture.model->setSelectedTask(std::nullopt);
        settle();

        // The tray's menu: the title's line no wider than a line may be.
        TrayIcon tray(*fixture.model, {});
        settle();
        int lines = 0;
        for (QAction* action : tray.menu()->actions()) {
            if (action->isVisible() && !action->isSeparator()) {
                const QFontMetrics metrics(action->font().resolve(tray.menu()->font()));
                EXPECT_LE(metrics.horizontalAdvance(action->text()),
                          MenuBarContent::maximumLineWidth + 100);
                ++lines;
            }
        }
        EXPECT_GT(lines, 0);
    }
}

} // namespace
} // namespace kestrelane
