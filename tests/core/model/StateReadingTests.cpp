// The state document is read in one pass, straight into records. It must
// read every text exactly as the tree reader did (TreeReading.h): the same
// document, or a failure with the same text, whatever the fault and wherever
// it lies.

#include "core/model/FocusTask.h"
#include "core/model/PersistedState.h"
#include "tests/core/model/JsonTesting.h"
#include "tests/core/model/TreeReading.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kestrelane {
namespace {

// Every record and field, keys the records do not know holding every kind of
// value, escapes in texts and in a key, numbers in each form.
const std::string sample =
    R"({"activeSession":{"endsAt":1510.5,"group":{"id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501",)"
    R"("isEnabled":true,"name":"Social","rules":[{"domain":"x.com",)"
    R"("id":"A0000000-0000-4000-8000-000000000003","isEnabled":false}]},)"
    R"("id":"5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","mode":"strict","startedAt":10,)"
    R"("state":"active"},)"
    R"("auditEvents":[{"action":"task.start","id":"6B0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
    R"("source":"app","taskID":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D","timestamp":3},)"
    R"({"action":"proposals.generate","id":"7B0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
    R"("source":"agent","taskID":null,"timestamp":4.25e1}],)"
    R"("extra":{"deep":[[1,-0.5e-3,true,false,null,"t\u00e9xt\n"],{"":{}}],)"
    R"("big":123456789012345678901234,"neg":-9223372036854775809},)"
    R"("groups":[{"id":"4B402E53-3C5D-4A66-A9C5-C0DFB9C6A501","isEnabled":true,)"
    R"("name":"Social \"Distractions\"","rules":[]}],)"
    R"("preferences":{"dailyCapacityMinutes":300,"later":[]},)"
    R"("proposals":[{"createdAt":2,"id":"8B0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
    R"("kind":"reduceLoad","originalPlannedDay":{"day":9,"month":3,"year":2026},)"
    R"("reason":"Too much","status":"pending","suggestedPlannedDay":null,)"
    R"("taskID":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D"}],)"
    R"("revision":12,"schemaVersion":2,)"
    R"("tasks":[{"accumulatedFocusSeconds":90.5,"activeSegmentStartedAt":null,)"
    R"("blockingGroupID":"5A1E0B9C-7D2F-4E3A-9B8C-1D2E3F4A5B6C","completedAt":794736200,)"
    R"("createdAt":794700000.5,"estimatedMinutes":45.0,"id":"0D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
    R"("lastSkippedAt":794735000,"manualPosition":3,"notes":"Draft\t\"one\"","plannedDay":)"
    R"({"day":9,"month":3,"year":2026},"priority":"high","reminder":{"isEnabled":false,)"
    R"("remindTenMinutesBefore":true,"remindWhenOverdue":true},"scheduledStart":794736000,)"
    R"("skipCount":1,"startedAt":794736000,"status":"completed","t\u0069tle":"Write \u00fc",)"
    R"("updatedAt":794736100,"unknown":"x"},)"
    R"({"accumulatedFocusSeconds":0,"createdAt":1,"id":"1D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
    R"("manualPosition":0,"notes":"","priority":"low","skipCount":0,"status":"pending",)"
    R"("title":"Plan","updatedAt":1}]})";

// What reading `text` with `read` gives: "" and the document, or the error text.
std::string outcome(const std::function<PersistedState()>& read, PersistedState& document) {
    try {
        document = read();
    } catch (const json::ReadError& error) {
        return error.message();
    }
    return {};
}

// Reads `text` both ways; a failure message names the text.
void expectReadAlike(const std::string& text) {
    PersistedState byTree;
    PersistedState inOnePass;
    const std::string treeError = outcome([&] { return testing::tree::readState(text); }, byTree);
    const std::string passError =
        outcome([&] { return PersistedState::fromJSON(text); }, inOnePass);
    EXPECT_EQ(passError, treeError) << text;
    if (treeError.empty() && passError.empty()) {
        EXPECT_TRUE(inOnePass == byTree) << text;
    }
}

TEST(StateReadingTests, TheSampleReadsWhole) {
    const PersistedState state = PersistedState::fromJSON(sample);
    ASSERT_EQ(state.tasks.size(), 2u);
    // A key spelt with an escape is that key.
    EXPECT_EQ(state.tasks[0].title, "Write \u00fc");
    EXPECT_EQ(state.tasks[0].notes, "Draft\t\"one\"");
    EXPECT_EQ(state.tasks[0].estimatedMinutes, 45);
    EXPECT_EQ(state.groups[0].name, "Social \"Distractions\"");
    EXPECT_EQ(state.auditEvents.size(), 2u);
    EXPECT_EQ(state.auditEvents[1].timestamp, Instant(42.5));
    EXPECT_FALSE(state.auditEvents[1].taskID);
    EXPECT_EQ(state.preferences.dailyCapacityMinutes, 300);
    expectReadAlike(sample);
}

// Texts one byte away from the sample: most are malformed somewhere (a
// fault the one pass may meet before or after others, or not at all while
// reading the records), some are well-formed but of the wrong shape. At each
// position the byte is removed, replaced twice and preceded by another, the
// replacements and insertions taking turns over the positions.
TEST(StateReadingTests, TextsOneByteAwayReadAsTheTreeReadThem) {
    const std::string replacements = "\"\\,:{}[]0-.ex n\x01\xC3";
    const std::string insertions = "\",}]0\\";
    for (std::size_t at = 0; at < sample.size(); ++at) {
        std::string text = sample;
        text.erase(at, 1);
        expectReadAlike(text);
        for (const std::size_t turn : {at, at + 7}) {
            text = sample;
            text[at] = replacements[turn % replacements.size()];
            expectReadAlike(text);
        }
        text = sample;
        text.insert(at, 1, insertions[at % insertions.size()]);
        expectReadAlike(text);
        if (HasFailure()) {
            return; // one position's failures say enough
        }
    }
}

TEST(StateReadingTests, ChosenDocumentsReadAsTheTreeReadThem) {
    const std::string task =
        R"({"accumulatedFocusSeconds":0,"createdAt":1,"id":"1D4C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D",)"
        R"("manualPosition":0,"notes":"","priority":"low","skipCount":0,"status":"pending",)"
        R"("title":"Plan","updatedAt":1})";
    const std::string nested = std::string(127, '[') + std::string(127, ']');
    const std::string tooDeep = std::string(128, '[') + std::string(128, ']');
    struct Case {
        std::string text;
        const char* error; // as the tree reader also gives it
    };
    const Case cases[] = {
        // The first fault in reading order counts, not in the text's order.
        {R"({"schemaVersion":2,"tasks":[{"title":5,"id":7}]})", "Expected a string for \"id\"."},
        {R"({"tasks":[{"title":5}],"schemaVersion":"2"})",
         "Expected a 64-bit integer for \"schemaVersion\"."},
        {R"({"auditEvents":[{}],"groups":[{}],"schemaVersion":2})",
         "Missing key \"id\" for \"groups\"."},
        {R"({"schemaVersion":2,"tasks":[)" + task + R"(,{"title":"x"}]})",
         "Missing key \"id\" for \"tasks\"."},
        // A fault of shape never hides malformed JSON later in the text.
        {R"({"schemaVersion":2,"tasks":[{"id":1}],"x":[1,]})",
         "The data is not valid JSON: The JSON document has an improper structure: missing or "
         "superfluous commas, braces, missing keys, etc."},
        {R"({"schemaVersion":2,"x":01})", nullptr},
        {R"({"schemaVersion":2,"x":1e400})", nullptr},
        {R"({"schemaVersion":2,"x":tru})", nullptr},
        {R"({"schemaVersion":2,"x":"\q"})", nullptr},
        {R"({"schemaVersion":2,"x\q":1})", nullptr},
        {"{\"schemaVersion\":2,\"x\":\"\xC0\xAF\"}", nullptr},
        // A key written twice, wherever it stands, before any fault of shape.
        {R"({"schemaVersion":2,"revision":3,"revision":"x"})", "Duplicate key \"revision\"."},
        {R"({"schemaVersion":2,"tasks":[],"tasks":[)" + task + "]}", "Duplicate key \"tasks\"."},
        {R"({"schemaVersion":2,"tasks":[)" + task + R"(,{"title":"x","title":"y"}]})",
         "Duplicate key \"title\" for \"tasks\"."},
        {R"({"schemaVersion":2,"tasks":[{"title":5}],"x":{"y":[{"z":1,"z":1}]}})",
         "Duplicate key \"z\" for \"y\"."},
        {R"({"schemaVersion":2,"revision":3,"revision":1e400})", nullptr},
        {R"({"schemaVersion":2} {})", nullptr},
        {R"({"schemaVersion":2}})", nullptr},
        {R"({"schemaVersion":2)", nullptr},
        // Numbers: whole ones in any form are integers, others are not.
        {R"({"schemaVersion":2.0e0,"revision":25.0})", ""},
        {R"({"schemaVersion":2,"revision":9223372036854775808})",
         "Expected a 64-bit integer for \"revision\"."},
        {R"({"schemaVersion":2,"revision":-9223372036854775809})", ""},
        {R"({"schemaVersion":2,"revision":123456789012345678901234})",
         "Expected a 64-bit integer for \"revision\"."},
        // Version 1 ignores the task data, whatever its shape, but not malformed JSON.
        {R"({"schemaVersion":1,"tasks":[{}],"revision":"x"})", ""},
        {R"({"schemaVersion":1,"tasks":[{]})", nullptr},
        {R"({"schemaVersion":1,"tasks":[{"a":1,"a":2}]})", "Duplicate key \"a\" for \"tasks\"."},
        {R"({"schemaVersion":1,"tasks":[5,{"a":1,"a":2}]})", "Duplicate key \"a\" for \"tasks\"."},
        {R"({"schemaVersion":1,"tasks":[5,[tru]]})", nullptr},
        // Nesting: every value counts, the root as 1; 128 levels are allowed.
        {R"({"schemaVersion":2,"x":)" + nested + "}", ""},
        {R"({"schemaVersion":2,"x":)" + tooDeep + "}", nullptr},
        {"[]", "Expected an object."},
        {"5", "Expected an object."},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        expectReadAlike(c.text);
        if (c.error != nullptr) {
            EXPECT_EQ(testing::readError<PersistedState>(c.text), c.error) << c.text;
        } else {
            EXPECT_TRUE(testing::readError<PersistedState>(c.text).starts_with(
                "The data is not valid JSON: "))
                << c.text;
        }
    }
}

} // namespace
} // namespace kestrelane
