#include "app/AppModel.h"
#include "app/DataFileProblem.h"
#include "app/ProtectionStatusLine.h"
#include "app/PublishedState.h"
#include "app/WindowModel.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::ActionScene;

// The page shown is the one chosen, and Today while the user has unselected
// every row; the sidebar then selects none.
TEST(WindowModel, ShowsTheChosenPageAndTodayWhileNoneIsChosen) {
    ActionScene scene;
    const WindowModel window(*scene.model);
    EXPECT_EQ(window.page(), Destination::today);
    scene.model->setDestination(Destination::blocking);
    EXPECT_EQ(window.destination(), Destination::blocking);
    EXPECT_EQ(window.page(), Destination::blocking);
    testing::published(*scene.model).setDestination(std::nullopt);
    EXPECT_FALSE(window.destination());
    EXPECT_EQ(window.page(), Destination::today);
}

// The alert shows the last failure until it is dismissed.
TEST(WindowModel, TheAlertShowsAFailureUntilItIsDismissed) {
    ActionScene scene;
    const WindowModel window(*scene.model);
    EXPECT_FALSE(window.error());
    testing::published(*scene.model).setEditorError("Could not save.");
    EXPECT_EQ(window.error(), "Could not save.");
    scene.model->dismissError();
    EXPECT_FALSE(window.error());
}

// While the data file cannot be used, the window offers the ways back, the
// notice and the confirmation before starting afresh; once it is mended,
// none of them.
TEST(WindowModel, TheWaysBackLastAsLongAsTheDataFileProblem) {
    ActionScene scene;
    const WindowModel window(*scene.model);
    EXPECT_FALSE(window.startAfreshConfirmation());
    EXPECT_FALSE(window.dataNotice());
    EXPECT_TRUE(window.statusLine().actions.empty());

    const DataFileProblem problem{.kind = DataFileProblem::Kind::unreadable,
                                  .file = scene.fixture.stateFile(),
                                  .reason = "Not JSON."};
    testing::published(*scene.model).setDataFileProblem(problem);
    const std::optional<StartAfreshConfirmation> confirmation = window.startAfreshConfirmation();
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->title, startAfreshConfirmation(problem).title);
    EXPECT_TRUE(window.dataNotice());
    const ProtectionStatusLine line = window.statusLine();
    EXPECT_EQ(line.level, ProtectionLevel::dataFileProblem);
    ASSERT_FALSE(line.actions.empty());
    EXPECT_EQ(line.actions.back().action, DataFileAction::startAfresh);

    testing::published(*scene.model).setDataFileProblem(std::nullopt);
    EXPECT_FALSE(window.startAfreshConfirmation());
    EXPECT_FALSE(window.dataNotice());
    EXPECT_TRUE(window.statusLine().actions.empty());
}

} // namespace
} // namespace kestrelane
