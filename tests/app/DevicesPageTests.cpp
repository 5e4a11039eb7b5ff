/*
 * Checks devicesPage, which turns a PairingViewModel into the Devices page, and DevicesPageModel,
 * which builds that page over a composed app model. One helper builds iOS paired devices. Another
 * pins the presentation's clock to t0 and formats times for the de_DE locale in UTC, so the times
 * in headlines compare as fixed strings. The tests cover which symbol each kind of report yields,
 * the cards and spoken text for each phone, and that the model's page stays the same, with no
 * signal, while other values are published.
 */
#include "app/DevicesPage.h"
#include "app/DevicesPageModel.h"
#include "sync/PairingViewModel.h"
#include "tests/app/AppModelTesting.h"
#include "tests/app/AppTesting.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::AppFixture;
using Status = DeviceProtectionStatus;

// Every instant in these tests is an offset from t0; t0.advanced(3600) is formatted as 10:00.
const Instant t0 = AppFixture::start();

PairedDevice phone(std::string id, std::string name, Instant lastSeenAt) {
    return PairedDevice{.id = std::move(id),
                        .name = std::move(name),
                        .platform = FocusDevicePlatform::iOS,
                        .lastSeenAt = lastSeenAt};
}

// Any now the inputs carry is replaced with t0, so relative wording such as Seen just now or Seen
// 3h ago depends only on the device's lastSeenAt.
PairingViewModel presentation(PairingViewModel::Inputs inputs) {
    inputs.now = t0;
    return PairingViewModel::make(inputs, ShortTimeFormatter("de_DE", "UTC"));
}

// The status card's symbol follows what the presentation reports, not the
// wording of its headline.
TEST(DevicesPage, TheSymbolFollowsWhatTheHeadlineReports) {
    const std::vector<PairedDevice> phones{phone("p1", "Ada's iPhone", t0)};
    struct Case {
        const char* name;
        PairingViewModel::Inputs inputs;
        const char* headline;
        std::string_view symbol;
    };
    // Every case goes through PairingViewModel::make. Only a confirmed protection gets the shield,
    // and a bare pairing gets the circle. A failed status, no phone at all, and pairingAvailable
    // set to false (even with a protected phone) all fall back to the pairing arrow.
    const Case cases[] = {
        {"a confirmed protection",
         {.pairingState = PairingState::paired,
          .devices = phones,
          .protectionStatuses = {{"p1", Status::protectedUntil(t0.advanced(3600))}}},
         "Protected until 10:00",
         "checkmark.shield.fill"},
        {"paired with nothing to report",
         {.pairingState = PairingState::paired, .devices = phones},
         "Paired",
         "checkmark.circle.fill"},
        {"a phone that needs attention",
         {.pairingState = PairingState::paired,
          .devices = phones,
          .protectionStatuses = {{"p1", Status::failed(std::nullopt)}}},
         "Protection needs attention",
         "iphone.and.arrow.forward"},
        {"no phone",
         {.pairingState = PairingState::paired},
         "Not paired",
         "iphone.and.arrow.forward"},
        {"no pairing in this version",
         {.pairingState = PairingState::paired,
          .devices = phones,
          .protectionStatuses = {{"p1", Status::protectedUntil(t0.advanced(3600))}},
          .pairingAvailable = false},
         "No phone pairing in this version",
         "iphone.and.arrow.forward"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DevicesPage page = devicesPage(presentation(c.inputs));
        EXPECT_EQ(page.headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(page.symbol, c.symbol);
    }

    // A headline worded otherwise keeps the symbol of what it reports.
    PairingViewModel reworded = presentation(cases[0].inputs);
    // Only the headline string changes after make, so the symbol must come from the presentation's
    // own state. The first case keeps its shield, and the no-phone presentation labelled Paired
    // still gets the arrow.
    reworded.headline = "Shielded until 10:00";
    EXPECT_EQ(devicesPage(reworded).symbol, "checkmark.shield.fill");
    reworded = presentation(cases[3].inputs);
    reworded.headline = "Paired";
    EXPECT_EQ(devicesPage(reworded).symbol, "iphone.and.arrow.forward");
}

TEST(DevicesPage, ReadsTheStatusCardAsOneAndGivesEachPhoneItsCard) {
    // p1 was seen 30 seconds ago and has no status; p2 was seen three hours ago and is protected
    // until 10:00. Each expected card joins the phone's state and a seen phrase with a middle dot.
    // The flag is true only for p2, and the connection labels differ: Recently connected against
    // Connection stale. The angle brackets in p2's name are kept as they are.
    const DevicesPage page = devicesPage(presentation({
        .pairingState = PairingState::paired,
        .devices = {phone("p1", "Ada's iPhone", t0.advanced(-30)),
                    phone("p2", "Old <phone>", t0.advanced(-3 * 3600))},
        .protectionStatuses = {{"p2", Status::protectedUntil(t0.advanced(3600))}},
        .sessionMode = SyncedSessionMode::strict,
    }));
    EXPECT_EQ(page.title, QStringLiteral("Devices"));
    EXPECT_EQ(
        page.subtitle,
        QStringLiteral("Your focus sessions and website blocking run on this computer alone."));
    EXPECT_EQ(page.modeMessage,
              QStringLiteral("Strict: apps stay blocked until the session ends."));
    // The spoken text joins the headline, a detail sentence and the strict-mode message, each
    // ending in a full stop.
    EXPECT_EQ(page.spoken,
              QStringLiteral("Protected until 10:00. The iPhone confirmed that the selected apps "
                             "are protected. Strict: apps stay blocked until the session ends."));
    EXPECT_EQ(page.phones, (std::vector<PhoneCard>{
                               {"p1", QStringLiteral("Ada's iPhone"),
                                QStringLiteral("Ready \u00b7 Seen just now"), false,
                                QStringLiteral("Recently connected")},
                               {"p2", QStringLiteral("Old <phone>"),
                                QStringLiteral("Protected until 10:00 \u00b7 Seen 3h ago"), true,
                                QStringLiteral("Connection stale")},
                           }));
}

// Without a pairing layer the page says so, whatever runs, and follows no
// published value: none of them changes it.
TEST(DevicesPageModel, SaysNoPhoneCanBePairedAndFollowsNothing) {
    AppFixture fixture;
    const auto model = fixture.compose();
    DevicesPageModel devices(*model);
    int heard = 0;
    QObject::connect(&devices, &PageModel::changed, [&heard] { ++heard; });

    const DevicesPage page = devices.page();
    // The composed app has no pairing layer, so the page gives the not-available headline, the
    // pairing arrow, no mode message and an empty phone list.
    EXPECT_EQ(page.headline, QStringLiteral("No phone pairing in this version"));
    EXPECT_EQ(page.symbol, "iphone.and.arrow.forward");
    EXPECT_FALSE(page.modeMessage);
    EXPECT_EQ(page.spoken, QStringLiteral("No phone pairing in this version. This version of "
                                          "Wrenmoor cannot pair a phone. Website blocking on this "
                                          "computer works without one."));
    EXPECT_TRUE(page.phones.empty());

    // Neither a new time nor an active strict blocking session raises changed, and the page still
    // compares equal to the one read before them.
    testing::published(*model).setNow(t0.advanced(1));
    testing::published(*model).setBlockingSessions(
        SessionEngineState{.activeSession = BlockSession{.group = DomainGroup::socialDistractions(),
                                                         .mode = SessionMode::strict,
                                                         .startedAt = t0,
                                                         .endsAt = t0.advanced(3600)}});
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(devices.page(), page);
}

} // namespace
} // namespace kestrelane
