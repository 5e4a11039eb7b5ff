/*
 * Tests decoding and encoding of session intents as JSON. A helper builds version-1 intent text
 * field by field, so each case can replace or drop one field. decodeError turns a decode into
 * either no error or the SyncModelError it threw. A well-formed integer schemaVersion other than 1
 * is reported as unsupported before any other field is checked, and anything else wrong is
 * corrupt. Encoding round-trips the sample, refuses other schema versions, and rejects non-finite
 * times.
 */
#include "sync/SyncModelCodec.h"
#include "sync/SyncModelError.h"
#include "tests/sync/SyncTestRecords.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace kestrelane {
namespace {

using testing::makeIntent;
using testing::sessionA;

// Holds the same values the helper writes by default, so decoding the unchanged helper text must
// equal it.
const SyncedSessionIntent sampleIntent =
    makeIntent(sessionA, SyncedSessionMode::strict, Instant(794102400), Instant(794106000.25),
               1588204800000, SyncedSessionState::active, "mac-1");

// A version-1 intent object with one field replaced (or removed, when
// `value` is empty).
std::string intentWith(const std::string& key, const std::string& value) {
    // Pairs of key and JSON value text, written in this order.
    std::string fields[][2] = {
        {"schemaVersion", "1"},
        {"sessionID", R"("5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D")"},
        {"profileID", R"("7D41C2E8-0000-4000-8000-000000000001")"},
        {"mode", R"("strict")"},
        {"startedAt", "794102400"},
        {"endsAt", "794106000.25"},
        {"revision", "1588204800000"},
        {"state", R"("active")"},
        {"sourceDeviceID", R"("mac-1")"},
    };
    std::string text = "{";
    for (auto& [name, json] : fields) {
        // An empty key matches no field, so intentWith("", "") gives the unchanged intent.
        const std::string& written = name == key ? value : json;
        if (written.empty()) {
            continue;
        }
        // A size above 1 means a field already follows the opening brace, so a comma separates the
        // next one.
        if (text.size() > 1) {
            text += ',';
        }
        // For example, the mode pair becomes "mode":"strict".
        text += '"' + name + "\":" + written;
    }
    return text + "}";
}

// The error decoding reports: none, or the SyncModelError.
std::optional<SyncModelError> decodeError(std::string_view bytes) {
    // Errors of any other type propagate and fail the test.
    try {
        SyncModelCodec::decodeSessionIntent(bytes);
    } catch (const SyncModelError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(SyncModelCodecTests, DecodingChecksTheSchemaBeforeTheFields) {
    const auto corrupt = SyncModelError::corruptPayload();
    const auto unsupported = [](std::int64_t version) {
        return SyncModelError::unsupportedSchemaVersion(version);
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<SyncModelError> error;
    };
    // Inserting at 1 puts a field right after the brace. Replacing 17 characters from 1 swaps
    // "schemaVersion":1 for version 2. A key written twice is corrupt even when both values are
    // valid. Unknown keys, lower-case UUIDs and negative revisions are accepted.
    const Case cases[] = {
        {"a valid intent", intentWith("", ""), std::nullopt},
        {"lower-case UUIDs", intentWith("sessionID", R"("5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d")"),
         std::nullopt},
        {"unknown keys", intentWith("", "").insert(1, R"("later":{"x":[1,2]},)"), std::nullopt},
        {"a negative revision", intentWith("revision", "-5"), std::nullopt},
        {"version 7, otherwise valid", intentWith("schemaVersion", "7"), unsupported(7)},
        {"version 2 with missing fields", R"({"schemaVersion":2})", unsupported(2)},
        {"version 2 with a bad mode",
         intentWith("mode", "5").replace(1, 17, R"("schemaVersion":2)"), unsupported(2)},
        {"a key written twice", intentWith("", "").insert(1, R"("mode":"flexible",)"), corrupt},
        {"version as the text \"1\"", intentWith("schemaVersion", R"("1")"), corrupt},
        {"version 1.5", intentWith("schemaVersion", "1.5"), corrupt},
        {"version null", intentWith("schemaVersion", "null"), corrupt},
        {"no version", intentWith("schemaVersion", ""), corrupt},
        {"a version beyond 64 bits", intentWith("schemaVersion", "18446744073709551616"), corrupt},
        {"empty bytes", "", corrupt},
        {"not JSON", "{\"schemaVersion\":1", corrupt},
        {"an array", "[" + intentWith("", "") + "]", corrupt},
        {"a bare number", "1", corrupt},
        {"a mode that names no mode", intentWith("mode", R"("relaxed")"), corrupt},
        {"a state in the wrong case", intentWith("state", R"("Active")"), corrupt},
        {"no source device", intentWith("sourceDeviceID", ""), corrupt},
        {"a source device that is null", intentWith("sourceDeviceID", "null"), corrupt},
        {"an unreadable UUID",
         intentWith("profileID", R"("{7D41C2E8-0000-4000-8000-000000000001}")"), corrupt},
        {"a fractional revision", intentWith("revision", "2.5"), corrupt},
        {"a revision beyond 64 bits", intentWith("revision", "1e300"), corrupt},
        {"a time beyond double range", intentWith("endsAt", "1e400"), corrupt},
        {"a time as text", intentWith("startedAt", R"("2026-03-02")"), corrupt},
        {"text that is not UTF-8", intentWith("sourceDeviceID", "\"mac\xff\""), corrupt},
        {"nesting past the bound",
         intentWith("", "").insert(1, "\"deep\":" + std::string(100, '[') + std::string(100, ']') +
                                          ","),
         corrupt},
        {"a payload past the size bound",
         intentWith("sourceDeviceID", '"' + std::string(SyncModelCodec::maxPayloadSize, 'x') + '"'),
         corrupt},
    };
    // The size case pads one field alone to maxPayloadSize characters, so the whole text, with the
    // other fields around it, is past the bound. The 100 nested brackets are past the nesting
    // bound.
    for (const auto& c : cases) {
        EXPECT_EQ(decodeError(c.bytes), c.error) << c.name;
    }
    // Beyond reporting no error, the decoded value must match every field of the sample, including
    // the .25 in the end time.
    EXPECT_EQ(SyncModelCodec::decodeSessionIntent(intentWith("", "")), sampleIntent);
}

TEST(SyncModelCodecTests, EncodingRefusesAnotherSchemaVersion) {
    // Encoding and then decoding must give back an equal intent.
    EXPECT_EQ(
        SyncModelCodec::decodeSessionIntent(SyncModelCodec::encodeSessionIntent(sampleIntent)),
        sampleIntent);

    // Version 7 fails encoding with the same unsupported error that decoding gives, and the
    // version can be read back from the error.
    auto future = sampleIntent;
    future.schemaVersion = 7;
    try {
        SyncModelCodec::encodeSessionIntent(future);
        FAIL() << "encoded an intent of version 7";
    } catch (const SyncModelError& error) {
        EXPECT_EQ(error, SyncModelError::unsupportedSchemaVersion(7));
        EXPECT_EQ(error.version(), 7);
    }
}

TEST(SyncModelCodecTests, EncodingATimeThatIsNotFiniteIsAnEncoderError) {
    auto intent = sampleIntent;
    intent.endsAt = Instant(std::numeric_limits<double>::infinity());
    // A non-finite time surfaces as EncodingError, not as a SyncModelError.
    EXPECT_THROW(SyncModelCodec::encodeSessionIntent(intent), EncodingError);
}

} // namespace
} // namespace kestrelane
