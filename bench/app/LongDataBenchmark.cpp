// What data of any length costs the window on the GUI thread: a task's title
// and notes of 200,000 characters (an agent's, which only the 4 MiB input cap
// limits) on every page and in the task editor, and a group of 30,000 rules
// (a restored backup, a hand edit) on the Blocking page. Runs offscreen over
// temporary folders (the model's test fixture: fake privileged runner, fake
// notifications); nothing of the user's is read or written.

#include "app/AppModel.h"
#include "app/DerivedValues.h"
#include "app/HeartbeatAndRecovery.h"
#include "app/PublishedState.h"
#include "core/model/FocusTask.h"
#include "core/store/TaskStoreSnapshot.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"
#include "ui/dashboard/BlockingDashboardView.h"
#include "ui/planner/ReviewView.h"
#include "ui/planner/TaskEditorView.h"
#include "ui/planner/TodayView.h"
#include "ui/planner/WeekView.h"
#include "ui/toolkit/ClampedText.h"
#include "ui/toolkit/TextStyle.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

namespace kestrelane {
namespace {

using testing::AppFixture;

constexpr std::size_t longText = 200'000;

// A long text as an agent might send it: one word ("xxxx…", the worst case
// for wrapping: no place to break), or words.
std::string oneWord() {
    return std::string(longText, 'x');
}
std::string words() {
    std::string text;
    while (text.size() < longText) {
        text += "focus ";
    }
    text.resize(longText);
    return text;
}

// Today's tasks: a short one, then one whose title and notes are `text`,
// in focus (so the focus card shows it too), and one completed with it.
PersistedState stateWith(const std::string& text) {
    PersistedState state = PersistedState::initial();
    const Instant created = AppFixture::start().advanced(-86400);
    const LocalDay today{2026, 12, 14};
    state.tasks.push_back(testing::makeTask("Write the report", today, created));
    FocusTask active = testing::makeTask(text, today, created);
    active.notes = text;
    active.status = TaskStatus::active;
    active.startedAt = created;
    active.activeSegmentStartedAt = AppFixture::start().advanced(-600);
    state.tasks.push_back(active);
    FocusTask done = testing::makeTask(text, today, created);
    done.status = TaskStatus::completed;
    done.completedAt = AppFixture::start().advanced(-3600);
    state.tasks.push_back(done);
    for (std::size_t i = 0; i < state.tasks.size(); ++i) {
        state.tasks[i].manualPosition = static_cast<std::int64_t>(i);
    }
    state.groups.front().name = text;
    state.revision = 1;
    return state;
}

// A group of `count` rules, every third switched off.
PersistedState stateWithRules(int count) {
    PersistedState state = PersistedState::initial();
    std::vector<DomainRule>& rules = state.groups.front().rules;
    rules.clear();
    for (int i = 0; i < count; ++i) {
        rules.push_back({Uuid::random(), "site-" + std::to_string(i) + ".example", i % 3 != 0});
    }
    return state;
}

// The detail area of the default window (1040 wide, sidebar 212).
constexpr QSize detailSize(828, 780);

struct Scene {
    explicit Scene(const PersistedState& state) {
        fixture.writeState(state);
        model = fixture.compose();
        testing::await(model->heartbeat().recover());
    }
    AppFixture fixture;
    std::unique_ptr<AppModel> model;
};

// Navigating to the page: building it, laid out and painted once.
template <class Page>
void buildPage(benchmark::State& state, Scene& scene) {
    for (auto _ : state) {
        Page page(*scene.model);
        page.resize(detailSize);
        page.show();
        QApplication::processEvents();
        state.PauseTiming();
        page.hide();
        state.ResumeTiming();
    }
}

// The page shown while the long task arrives: the publication of the task
// list that holds it, the refresh, layout and painting.
template <class Page>
void taskArrives(benchmark::State& state, const std::string& text) {
    Scene empty(PersistedState::initial());
    const TaskStoreSnapshot before = empty.model->published().taskSnapshot();
    Scene full(stateWith(text));
    const TaskStoreSnapshot after = full.model->published().taskSnapshot();
    Page page(*empty.model);
    page.resize(detailSize);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        testing::published(*empty.model).setTaskSnapshot(after);
        QApplication::processEvents();
        state.PauseTiming();
        testing::published(*empty.model).setTaskSnapshot(before);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// The editor opened on the long task, laid out and painted; then a key
// typed at the end of its title and of its notes.
void openEditor(benchmark::State& state, Scene& scene) {
    const FocusTask task = *scene.model->derived().taskInFocus();
    const Calendar calendar = Calendar::forLocale("UTC", "en_US");
    for (auto _ : state) {
        TaskEditorView editor(
            task, {}, [](const FocusTask&, TimeSpent) {}, [] {}, AppFixture::start(), calendar);
        editor.show();
        QApplication::processEvents();
        state.PauseTiming();
        editor.hide();
        state.ResumeTiming();
    }
}

void typeInEditor(benchmark::State& state, Scene& scene, bool notes) {
    const FocusTask task = *scene.model->derived().taskInFocus();
    const Calendar calendar = Calendar::forLocale("UTC", "en_US");
    TaskEditorView editor(
        task, {}, [](const FocusTask&, TimeSpent) {}, [] {}, AppFixture::start(), calendar);
    editor.show();
    QApplication::processEvents();
    QWidget* field = notes ? static_cast<QWidget*>(editor.notesField()) : editor.titleField();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    for (auto _ : state) {
        QTest::keyClick(field, Qt::Key_A);
        QApplication::processEvents();
    }
}

// The domain editor's refresh for one key typed in its field.
void typeADomain(benchmark::State& state, Scene& scene) {
    BlockingDashboardView page(*scene.model);
    page.resize(detailSize);
    page.show();
    QApplication::processEvents();
    int typed = 0;
    for (auto _ : state) {
        scene.model->setDomainInput(std::string("news") + std::to_string(++typed % 2));
        QApplication::processEvents();
    }
}

// A title's lines as a row lays them out (two, and as many as it needs).
void clampedText(benchmark::State& state, const std::string& text, int lines) {
    const QString title = QString::fromStdString(text);
    const QFont font = textStyleFont(TextStyle::body);
    for (auto _ : state) {
        const ClampedText laidOut(title, font, 480, lines);
        benchmark::DoNotOptimize(laidOut.lineCount());
    }
}

} // namespace
} // namespace kestrelane

namespace {

template <class Function>
void add(const std::string& name, Function function) {
    benchmark::RegisterBenchmark(name.c_str(), function)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    using namespace kestrelane;
    {
        for (const auto& [shape, text] :
             {std::pair{"OneWord", oneWord()}, std::pair{"Words", words()}}) {
            const std::string suffix = std::string("200000") + shape;
            add("ClampedTextTwoLines" + suffix,
                [text = text](benchmark::State& state) { clampedText(state, text, 2); });
            add("ClampedTextAllLines" + suffix, [text = text](benchmark::State& state) {
                clampedText(state, text, std::numeric_limits<int>::max());
            });
        }
        Scene longTitle(stateWith(oneWord()));
        add("TodayBuildPageTitle200000",
            [&](benchmark::State& state) { buildPage<TodayView>(state, longTitle); });
        add("WeekBuildPageTitle200000",
            [&](benchmark::State& state) { buildPage<WeekView>(state, longTitle); });
        add("ReviewBuildPageTitle200000",
            [&](benchmark::State& state) { buildPage<ReviewView>(state, longTitle); });
        add("BlockingBuildPageGroupName200000",
            [&](benchmark::State& state) { buildPage<BlockingDashboardView>(state, longTitle); });
        add("TodayTitle200000Arrives",
            [](benchmark::State& state) { taskArrives<TodayView>(state, oneWord()); });
        add("EditorOpenTitleAndNotes200000",
            [&](benchmark::State& state) { openEditor(state, longTitle); });
        add("EditorTypeInTitle200000",
            [&](benchmark::State& state) { typeInEditor(state, longTitle, false); });
        add("EditorTypeInNotes200000",
            [&](benchmark::State& state) { typeInEditor(state, longTitle, true); });
        Scene longWords(stateWith(words()));
        add("EditorOpenTitleAndNotes200000Words",
            [&](benchmark::State& state) { openEditor(state, longWords); });
        add("EditorTypeInNotes200000Words",
            [&](benchmark::State& state) { typeInEditor(state, longWords, true); });

        Scene someRules(stateWithRules(2'019));
        Scene manyRules(stateWithRules(30'032));
        add("BlockingBuildPage2019Rules",
            [&](benchmark::State& state) { buildPage<BlockingDashboardView>(state, someRules); });
        add("BlockingBuildPage30032Rules",
            [&](benchmark::State& state) { buildPage<BlockingDashboardView>(state, manyRules); });
        add("BlockingTypeADomain30032Rules",
            [&](benchmark::State& state) { typeADomain(state, manyRules); });
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
