/*
 * Checks that joinedSentences turns a list of texts into one spoken string. Each text ends with a
 * period unless it already ends in a period, colon-led sentence, question mark, exclamation mark
 * or ellipsis, and blank entries are dropped.
 */
#include "app/SpokenText.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

TEST(JoinedSentences, ReadsTextsAsSentencesOneAfterTheOther) {
    struct Case {
        QStringList texts;
        const char* spoken;
    };
    // In the fourth case " Paired " is trimmed to "Paired.", and the null and spaces-only entries
    // vanish with their separators. An empty list gives an empty string.
    const Case cases[] = {
        {{QStringLiteral("Waiting for iCloud"), QStringLiteral("Sign in on both devices.")},
         "Waiting for iCloud. Sign in on both devices."},
        {{QStringLiteral("Sign in on both devices."), QStringLiteral("Strict: apps stay blocked.")},
         "Sign in on both devices. Strict: apps stay blocked."},
        {{QStringLiteral("Offline\u2014will apply when connected"), QStringLiteral("Retrying?"),
          QStringLiteral("Saving\u2026"), QStringLiteral("Done!")},
         "Offline\u2014will apply when connected. Retrying? Saving\u2026 Done!"},
        {{QStringLiteral(" Paired "), QString(), QStringLiteral("  ")}, "Paired."},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        EXPECT_EQ(joinedSentences(c.texts), QString::fromUtf8(c.spoken));
    }
}

} // namespace
} // namespace kestrelane
