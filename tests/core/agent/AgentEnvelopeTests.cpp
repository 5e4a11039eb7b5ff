/*
 * Checks how command and response envelopes are read from and written to JSON.
 * AgentCommandEnvelope::parse fills defaults for absent or null keys and accepts whole numbers
 * written with a fraction. It ignores unknown keys and throws json::ReadError for wrong types,
 * duplicate keys and payloads nested past JSONValue::maximumDepth. Writing goes through
 * json::Writer in compact style with sorted keys; each written form is parsed back to check the
 * round trip. encodeResponse throws EncodingError for values that JSON cannot represent.
 */
#include "core/agent/AgentCommandEnvelope.h"
#include "core/agent/AgentResponseEnvelope.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kestrelane {
namespace {

// Writes the envelope into text through a compact json::Writer and returns the text once finish
// has run.
std::string compact(const AgentCommandEnvelope& envelope) {
    std::string text;
    json::Writer writer(text, json::Writer::Style::compact);
    write(writer, envelope);
    writer.finish();
    return text;
}

TEST(AgentEnvelopeTests, ReadsCommandEnvelopesWithTheirDefaults) {
    struct Case {
        const char* json;
        AgentCommandEnvelope expected;
    };
    // Expected envelopes list version, command, expected revision, user approval and payload in
    // that order; an absent or null approval reads as false and an absent payload as an empty one.
    const Case cases[] = {
        {R"({"version":1,"command":"tasks.list"})", {1, "tasks.list", std::nullopt, false, {}}},
        // Null reads exactly as a missing key.
        {R"({"version":1,"command":"tasks.list","expectedRevision":null,"userApproval":null,"payload":null})",
         {1, "tasks.list", std::nullopt, false, {}}},
        {R"({"version":1,"command":"tasks.update","expectedRevision":12,"userApproval":true,
             "payload":{"task_id":"A","estimated_minutes":25.0,"planned_day":null,"x":{"y":[1]}}})",
         {1, "tasks.update", 12, true,
          JSONValue::Object{{"task_id", "A"},
                            {"estimated_minutes", 25},
                            {"planned_day", nullptr},
                            {"x", JSONValue::Object{{"y", JSONValue::Array{1}}}}}}},
        // Whole numbers may carry a fraction; negative revisions are the store's to refuse.
        {R"({"version":1.0,"command":"tasks.create","expectedRevision":-3})",
         {1, "tasks.create", -3, false, {}}},
        // Neither the version's value nor the command name is judged here.
        {R"({"version":2,"command":"no.such.command"})",
         {2, "no.such.command", std::nullopt, false, {}}},
        {R"({"version":1,"command":""})", {1, "", std::nullopt, false, {}}},
        // Other keys are ignored, whatever they hold.
        {R"({"version":1,"command":"tasks.list","extra":[{}],"expected_revision":"x","Payload":5})",
         {1, "tasks.list", std::nullopt, false, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(AgentCommandEnvelope::parse(c.json), c.expected);
    }
}

TEST(AgentEnvelopeTests, RefusesEnvelopesOfTheWrongShape) {
    // Refused are: a missing, null, string, fractional, boolean or out-of-range version (2^63 is
    // one past the largest int64); a missing or non-string command; a string or fractional
    // revision; 1, 0 or "true" as approval; a non-object payload; a number beyond double range;
    // and duplicate keys at any depth.
    const char* inputs[] = {
        "",
        "not json",
        "[]",
        R"("tasks.list")",
        R"({"command":"tasks.list"})",
        R"({"version":null,"command":"tasks.list"})",
        R"({"version":"1","command":"tasks.list"})",
        R"({"version":1.5,"command":"tasks.list"})",
        R"({"version":true,"command":"tasks.list"})",
        R"({"version":9223372036854775808,"command":"tasks.list"})",
        R"({"version":1})",
        R"({"version":1,"command":null})",
        R"({"version":1,"command":5})",
        R"({"version":1,"command":["tasks.list"]})",
        R"({"version":1,"command":"tasks.list","expectedRevision":"3"})",
        R"({"version":1,"command":"tasks.list","expectedRevision":3.5})",
        R"({"version":1,"command":"tasks.list","userApproval":1})",
        R"({"version":1,"command":"tasks.list","userApproval":0})",
        R"({"version":1,"command":"tasks.list","userApproval":"true"})",
        R"({"version":1,"command":"tasks.list","payload":[]})",
        R"({"version":1,"command":"tasks.list","payload":"x"})",
        R"({"version":1,"command":"tasks.list","payload":{"a":1e400}})",
        // A key written twice, anywhere: the sender's meaning is unclear.
        R"({"version":1,"command":"tasks.create","command":"tasks.list"})",
        R"({"version":1,"command":"tasks.list","payload":{"title":"A","title":"B"}})",
        R"({"version":1,"command":"tasks.list","x":[{"a":1,"a":1}]})",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        EXPECT_THROW(AgentCommandEnvelope::parse(input), json::ReadError);
    }
}

TEST(AgentEnvelopeTests, APayloadNestedTooDeeplyIsRefused) {
    // Builds an envelope whose payload holds depth nested arrays under the key a, so the limit is
    // tested on the payload path.
    const auto envelope = [](std::size_t depth) {
        return R"({"version":1,"command":"tasks.list","payload":{"a":)" + std::string(depth, '[') +
               std::string(depth, ']') + "}}";
    };
    // Exactly maximumDepth is accepted and one more is refused, and a depth of 100000 gets the
    // same ReadError.
    EXPECT_NO_THROW(AgentCommandEnvelope::parse(envelope(JSONValue::maximumDepth)));
    EXPECT_THROW(AgentCommandEnvelope::parse(envelope(JSONValue::maximumDepth + 1)),
                 json::ReadError);
    EXPECT_THROW(AgentCommandEnvelope::parse(envelope(100000)), json::ReadError);
}

TEST(AgentEnvelopeTests, WritesCommandEnvelopesWithoutUnsetOptionals) {
    // An unset expected revision is left out, while userApproval false and the empty payload are
    // still written.
    EXPECT_EQ(compact({1, "tasks.list", std::nullopt, false, {}}),
              R"({"command":"tasks.list","payload":{},"userApproval":false,"version":1})");
    const AgentCommandEnvelope full{1, "tasks.create", 7, true,
                                    JSONValue::Object{{"title", "Write"}, {"priority", "high"}}};
    EXPECT_EQ(compact(full),
              R"({"command":"tasks.create","expectedRevision":7,)"
              R"("payload":{"priority":"high","title":"Write"},"userApproval":true,"version":1})");
    // Parsing the written text gives back an equal envelope.
    EXPECT_EQ(AgentCommandEnvelope::parse(compact(full)), full);
}

TEST(AgentEnvelopeTests, WritesResponsesCompactWithSortedKeys) {
    struct Case {
        AgentResponseEnvelope response;
        const char* written;
    };
    // Response fields are version, ok, revision, result and error; keys are written sorted as
    // error, ok, result, revision, version, and unset fields are left out.
    const Case cases[] = {
        {{1, true, std::nullopt, std::nullopt, std::nullopt}, R"({"ok":true,"version":1})"},
        {{1, true, 13, std::nullopt, std::nullopt}, R"({"ok":true,"revision":13,"version":1})"},
        {{1, false, std::nullopt, std::nullopt,
          AgentCommandError{"unsupported_version", "Only command version 1 is supported."}},
         R"({"error":{"code":"unsupported_version","message":"Only command version 1 is supported."},"ok":false,"version":1})"},
        {{1, false, 6, JSONValue("Expected 4, current 6."),
          AgentCommandError{"revision_conflict", "Refresh and retry."}},
         R"({"error":{"code":"revision_conflict","message":"Refresh and retry."},"ok":false,"result":"Expected 4, current 6.","revision":6,"version":1})"},
        {{1, true, 0,
          JSONValue(JSONValue::Array{JSONValue::Object{
              {"manualPosition", 3}, {"accumulatedFocusSeconds", 90.5}, {"done", false}}}),
          std::nullopt},
         R"({"ok":true,"result":[{"accumulatedFocusSeconds":90.5,"done":false,"manualPosition":3}],"revision":0,"version":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(encodeResponse(c.response), c.written);
        // Each written form parses back to the same response.
        EXPECT_EQ(AgentResponseEnvelope::parse(c.written), c.response);
    }
}

TEST(AgentEnvelopeTests, AResponseThatJSONCannotHoldIsAnEncodingError) {
    // JSON has no infinity, so an infinite number inside the result cannot be encoded.
    const AgentResponseEnvelope response{1, true, 1, JSONValue(JSONValue::Array{INFINITY}),
                                         std::nullopt};
    EXPECT_THROW(encodeResponse(response), EncodingError);
}

TEST(AgentEnvelopeTests, ReadsResponsesWithNullOptionalsAsAbsent) {
    // Null revision, result and error read as absent, but ok is required, and an error must carry
    // a message as well as a code.
    EXPECT_EQ(AgentResponseEnvelope::parse(
                  R"({"version":1,"ok":false,"revision":null,"result":null,"error":null})"),
              (AgentResponseEnvelope{1, false, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_THROW(AgentResponseEnvelope::parse(R"({"version":1})"), json::ReadError);
    EXPECT_THROW(AgentResponseEnvelope::parse(R"({"version":1,"ok":true,"error":{"code":"x"}})"),
                 json::ReadError);
}

} // namespace
} // namespace kestrelane
