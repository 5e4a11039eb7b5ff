/*
 * Tests how PairingViewModel::make turns pairing state, known devices, per-device protection
 * statuses, authorization, profile choice and session mode into a headline, detail, standing, mode
 * message and per-phone rows. Every model is built with a fixed German-locale UTC time formatter,
 * so times appear in 24-hour form. The headline cases show precedence: authorization and profile
 * choice come first, then connection states, then whether any phone is paired, then the most
 * pressing phone status. The remaining tests check the per-row text, the last-seen wording and the
 * locale formatting on their own.
 */
#include "sync/PairingViewModel.h"
#include "tests/sync/SyncTestRecords.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kestrelane {
namespace {

using testing::at;
using testing::makeDevice;

constexpr auto iOS = FocusDevicePlatform::iOS;
constexpr auto macOS = FocusDevicePlatform::macOS;
using Status = DeviceProtectionStatus;

// Formats in UTC with the German locale, so at(11, 0) reads as 11:00 in the expected texts.
const ShortTimeFormatter germanUTC("de_DE", "UTC");

// Inputs fields a case leaves out take the struct's defaults. The cases rely on those defaults
// granting authorization and having a profile selected, since setting either to false changes the
// headline.
PairingViewModel make(const PairingViewModel::Inputs& inputs) {
    return PairingViewModel::make(inputs, germanUTC);
}

TEST(PairingViewModelTests, HeadlineTakesTheFirstRuleThatApplies) {
    const Instant now = at(10, 0);
    const auto phone1 = makeDevice("p1", iOS, now);
    const auto phone2 = makeDevice("p2", iOS, now);
    const auto mac = makeDevice("m", macOS, now);
    using Statuses = std::map<std::string, DeviceProtectionStatus>;
    // Both phones report a problem, so the cases using these statuses show that the earlier rules
    // win even while a phone needs attention.
    const Statuses bothFailing{{"p1", Status::failed(std::nullopt)},
                               {"p2", Status::profileMissing()}};
    struct Case {
        const char* name;
        PairingViewModel::Inputs inputs;
        const char* headline;
        const char* detail;
    };
    // Macs are ignored for the headline, and phones with no status entry are skipped. States such
    // as permissionDenied or schemaUnsupported do not override phone statuses. Between statuses of
    // equal weight, device order decides: with p1 failed and p2 missing its profile, listing p1
    // first gives the failed text, and listing p2 first gives the profile text. Waiting and
    // not-paired outrank protected, protected outranks expired, and all expired reads Ready.
    const Case cases[] = {
        {"authorization beats everything",
         {.pairingState = PairingState::offline,
          .devices = {phone1},
          .protectionStatuses = bothFailing,
          .profileSelected = false,
          .authorizationGranted = false,
          .now = now},
         "Authorization required",
         "Allow Screen Time on this iPhone to protect selected apps."},
        {"profile choice beats all but authorization",
         {.pairingState = PairingState::offline,
          .devices = {phone1},
          .protectionStatuses = bothFailing,
          .profileSelected = false,
          .now = now},
         "Choose apps to protect",
         "Your app choices stay private on this iPhone."},
        {"waiting for iCloud with phones and statuses",
         {.pairingState = PairingState::waitingForICloud,
          .devices = {phone1},
          .protectionStatuses = bothFailing,
          .now = now},
         "Waiting for iCloud",
         "Sign in to the same iCloud account on both devices."},
        {"offline",
         {.pairingState = PairingState::offline,
          .devices = {phone1},
          .protectionStatuses = bothFailing,
          .now = now},
         "Offline\u2014will apply when connected",
         "Wrenmoor will retry without changing the Mac session."},
        {"no devices",
         {.pairingState = PairingState::paired, .now = now},
         "Not paired",
         "Open Wrenmoor on your iPhone using the same iCloud account."},
        {"only Macs",
         {.pairingState = PairingState::paired,
          .devices = {mac},
          .protectionStatuses = {{"m", Status::failed("x")}},
          .now = now},
         "Not paired",
         "Open Wrenmoor on your iPhone using the same iCloud account."},
        {"phones without statuses",
         {.pairingState = PairingState::paired, .devices = {phone1, phone2}, .now = now},
         "Paired",
         "This iPhone is ready for your next focus session."},
        {"phones without statuses, permission denied",
         {.pairingState = PairingState::permissionDenied, .devices = {phone1}, .now = now},
         "Paired",
         "This iPhone is ready for your next focus session."},
        {"first of two equal priorities: failed",
         {.pairingState = PairingState::paired,
          .devices = {phone1, phone2},
          .protectionStatuses = bothFailing,
          .now = now},
         "Protection needs attention",
         "Open Wrenmoor on iPhone and retry."},
        {"first of two equal priorities: profile missing",
         {.pairingState = PairingState::schemaUnsupported,
          .devices = {phone2, phone1},
          .protectionStatuses = bothFailing,
          .now = now},
         "Choose apps to protect",
         "Open Wrenmoor on iPhone and choose apps to protect."},
        {"waiting beats protected",
         {.pairingState = PairingState::paired,
          .devices = {phone1, phone2},
          .protectionStatuses = {{"p1", Status::protectedUntil(at(11, 0))},
                                 {"p2", Status::waitingForIPhone()}},
          .now = now},
         "Waiting for iPhone",
         "The session is active on Mac and awaiting iPhone confirmation."},
        {"not paired beats protected",
         {.pairingState = PairingState::paired,
          .devices = {phone1, phone2},
          .protectionStatuses = {{"p1", Status::protectedUntil(at(11, 0))},
                                 {"p2", Status::notPaired()}},
          .now = now},
         "Not paired",
         "Open Wrenmoor on your iPhone using the same iCloud account."},
        {"protected beats expired",
         {.pairingState = PairingState::paired,
          .devices = {phone1, phone2},
          .protectionStatuses = {{"p1", Status::expired()},
                                 {"p2", Status::protectedUntil(at(11, 0))}},
          .now = now},
         "Protected until 11:00",
         "The iPhone confirmed that the selected apps are protected."},
        {"all expired",
         {.pairingState = PairingState::paired,
          .devices = {phone1, phone2},
          .protectionStatuses = {{"p1", Status::expired()}, {"p2", Status::expired()}},
          .now = now},
         "Ready",
         "The previous focus session has ended."},
        {"a phone with no entry is skipped",
         {.pairingState = PairingState::paired,
          .devices = {phone1, phone2},
          .protectionStatuses = {{"p2", Status::entitlementMissing()}},
          .now = now},
         "Protection unavailable",
         "This build is missing Apple Family Controls approval."},
        {"failed with a code",
         {.pairingState = PairingState::paired,
          .devices = {phone1},
          .protectionStatuses = {{"p1", Status::failed("E7")}},
          .now = now},
         "Protection needs attention",
         "iPhone reported: E7"},
        {"failed with an empty code",
         {.pairingState = PairingState::paired,
          .devices = {phone1},
          .protectionStatuses = {{"p1", Status::failed("")}},
          .now = now},
         "Protection needs attention",
         "iPhone reported: "},
        {"authorization required on the phone",
         {.pairingState = PairingState::paired,
          .devices = {phone1},
          .protectionStatuses = {{"p1", Status::authorizationRequired()}},
          .now = now},
         "Authorization required",
         "Open Wrenmoor on iPhone and allow Screen Time again."},
    };
    // Each case builds its own model; none depends on another.
    for (const auto& c : cases) {
        const auto model = make(c.inputs);
        EXPECT_EQ(model.headline, c.headline) << c.name;
        EXPECT_EQ(model.detail, c.detail) << c.name;
        // The standing says what the headline says: a confirmed protection
        // ("Protected until 11:00"), paired phones with nothing to report,
        // or neither.
        using Standing = PairingViewModel::Standing;
        const std::string_view headline = c.headline;
        EXPECT_EQ(model.standing, headline.starts_with("Protected") ? Standing::phoneProtected
                                  : headline == "Paired"            ? Standing::paired
                                                                    : Standing::other)
            << c.name;
    }
}

// Rows are built for phones only, in device order. The Mac is left out even though it has a
// status.
TEST(PairingViewModelTests, RowsListPhonesWithTheirStatuses) {
    const Instant now = at(10, 0);
    // A phone with no status shows Ready, the same as an expired one. A phone built without a name
    // shows Phone.
    const auto model = make({
        .pairingState = PairingState::waitingForICloud,
        .devices = {makeDevice("p1", iOS, now, "Ada's iPhone"), makeDevice("m", macOS, now),
                    makeDevice("p2", iOS, now), makeDevice("p3", iOS, now)},
        .protectionStatuses = {{"p1", Status::protectedUntil(at(9, 30))},
                               {"p2", Status::expired()},
                               {"m", Status::failed("x")}},
        .now = now,
    });
    // Waiting on the cloud account sets the headline but does not blank the rows.
    EXPECT_EQ(model.headline, "Waiting for iCloud");
    // The first row still shows protection until 09:30 though now is 10:00, so the row repeats the
    // reported status without comparing it to now.
    EXPECT_EQ(model.devices,
              (std::vector<PairingDevicePresentation>{
                  {"p1", "Ada's iPhone", "Seen just now", false, "Protected until 09:30"},
                  {"p2", "Phone", "Seen just now", false, "Ready"},
                  {"p3", "Phone", "Seen just now", false, "Ready"},
              }));
}

// Ages below an hour show whole minutes, and longer ages show whole hours, rounded down: 119.9 s
// is 1m, 3599.99 s is 59m, and two days plus 5 s is 48h.
TEST(PairingViewModelTests, LastSeenTextsAndStaleness) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double age; // seconds before now; negative: in the future
        const char* text;
        bool stale;
    };
    // A device counts as stale from 300 s on: 299.9 s is fresh and 300 s is stale. A last-seen
    // time in the future reads as just now and is not stale. Ages too large to count in hours,
    // such as 1e300 or infinity, read as long ago.
    const Case cases[] = {
        {0, "Seen just now", false},
        {59.9, "Seen just now", false},
        {60, "Seen 1m ago", false},
        {119.9, "Seen 1m ago", false},
        {299.9, "Seen 4m ago", false},
        {300, "Seen 5m ago", true},
        {3599.99, "Seen 59m ago", true},
        {3600, "Seen 1h ago", true},
        {2 * 86400 + 5, "Seen 48h ago", true},
        {12345678 * 3600.0, "Seen 12345678h ago", true},
        {-3600, "Seen just now", false},
        // Absurdly far back, as a malformed peer record could say.
        {1e300, "Seen long ago", true},
        {infinity, "Seen long ago", true},
    };
    const Instant now = at(10, 0);
    for (const auto& c : cases) {
        // now.advanced(-age) puts the last-seen time age seconds before now.
        const auto model = make({.pairingState = PairingState::paired,
                                 .devices = {makeDevice("p", iOS, now.advanced(-c.age))},
                                 .now = now});
        // ASSERT stops this case before indexing a row that is not there.
        ASSERT_EQ(model.devices.size(), 1U);
        EXPECT_EQ(model.devices[0].lastSeenText, c.text) << c.age;
        EXPECT_EQ(model.devices[0].isStale, c.stale) << c.age;
    }
}

TEST(PairingViewModelTests, ModeMessageFollowsTheSessionMode) {
    const Instant now = at(10, 0);
    // The mode message follows the session mode when authorization is granted.
    EXPECT_EQ(make({.sessionMode = SyncedSessionMode::strict, .now = now}).modeMessage,
              "Strict: apps stay blocked until the session ends.");
    EXPECT_EQ(make({.sessionMode = SyncedSessionMode::flexible, .now = now}).modeMessage,
              "Flexible: you can deliberately open an app from its shield.");
    // Without authorization there is no mode message, whatever the mode.
    EXPECT_EQ(make({.authorizationGranted = false, .now = now}).modeMessage, std::nullopt);
}

// With pairingAvailable set to false, the headline overrides every other rule here, including
// missing authorization, the offline state and a failed phone.
TEST(PairingViewModelTests, WherePairingIsNotAvailableSaysSoWhateverElseHolds) {
    const Instant now = at(10, 0);
    const auto model = make({.pairingState = PairingState::offline,
                             .devices = {makeDevice("p1", iOS, now, "Ada's iPhone")},
                             .protectionStatuses = {{"p1", Status::failed("E7")}},
                             .authorizationGranted = false,
                             .sessionMode = SyncedSessionMode::strict,
                             .now = now,
                             .pairingAvailable = false});
    EXPECT_EQ(model.headline, "No phone pairing in this version");
    EXPECT_EQ(model.detail, "This version of Wrenmoor cannot pair a phone. Website blocking on "
                            "this computer works without one.");
    EXPECT_FALSE(model.pairingAvailable);
    // The shield of a phone that cannot be paired is no message.
    EXPECT_EQ(model.modeMessage, std::nullopt);
    // Rows stay as the records give them.
    ASSERT_EQ(model.devices.size(), 1U);
    EXPECT_EQ(model.devices[0].statusText, "Protection needs attention");
    // Left unset, pairingAvailable comes out true.
    EXPECT_TRUE(make({.now = now}).pairingAvailable);
}

TEST(PairingViewModelTests, ProtectedUntilShowsTheShortTimeOfTheUsersLocale) {
    // Builds a one-phone model whose only status is protection until the given instant, and
    // returns that row's status text.
    const auto statusText = [](const ShortTimeFormatter& formatter, Instant until) {
        const Instant now = at(10, 0);
        const auto model =
            PairingViewModel::make({.pairingState = PairingState::paired,
                                    .devices = {makeDevice("p", iOS, now)},
                                    .protectionStatuses = {{"p", Status::protectedUntil(until)}},
                                    .now = now},
                                   formatter);
        return model.devices.at(0).statusText;
    };
    // at(9, 5) in the Berlin zone shows as 10:05, one hour ahead, in 24-hour form with a leading
    // zero.
    EXPECT_EQ(statusText(ShortTimeFormatter("de_DE", "Europe/Berlin"), at(9, 5)),
              "Protected until 10:05");
    // English puts a narrow no-break space before the day period.
    EXPECT_EQ(statusText(ShortTimeFormatter("en_US", "America/New_York"), at(14, 5)),
              "Protected until 9:05\u202fAM");
    // An end time far beyond any calendar has no time of day to show.
    EXPECT_EQ(statusText(germanUTC, Instant(1e300)), "Protected until \u2014");
    // An unknown time zone name makes the formatter constructor throw.
    EXPECT_THROW(ShortTimeFormatter("de_DE", "Nowhere/Special"), std::invalid_argument);
}

} // namespace
} // namespace kestrelane
