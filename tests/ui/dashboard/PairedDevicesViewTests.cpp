/*
 * Checks the paired devices page in two states. Built over a recovered model and never given
 * devices, it shows a fixed headline, detail and header subtitle and hides the mode message. Its
 * status card is its only card, and a running strict session changes none of this. Given devices
 * through display, it makes one card per phone, leaves out the macOS device and marks each card by
 * how long ago the phone was seen. It keeps the same card widgets when the same phones are shown
 * again.
 */
#include "app/BlockingActions.h"
#include "app/PublishedState.h"
#include "tests/app/AppModelTesting.h"
#include "tests/ui/dashboard/DashboardTesting.h"
#include "ui/dashboard/PairedDevicesView.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/SymbolLabel.h"

#include <gtest/gtest.h>

namespace kestrelane {
namespace {

using testing::AppFixture;
using testing::await;
using testing::RecoveredFixture;
using testing::settle;
using testing::waitUntil;

TEST(PairedDevicesView, WithoutAPairingLayerSaysNoPhoneCanBePairedAndOffersNoSteps) {
    RecoveredFixture fixture;
    PairedDevicesView page(*fixture.model);
    const QString headline = QStringLiteral("No phone pairing in this version");
    const QString detail = QStringLiteral(
        "This version of Wrenmoor cannot pair a phone. Website blocking on this computer works "
        "without one.");

    // The header says what the page can tell, no word of a phone's steps.
    const auto* header = page.findChild<PageHeader*>();
    ASSERT_TRUE(header);
    EXPECT_EQ(
        header->subtitle()->text(),
        QStringLiteral("Your focus sessions and website blocking run on this computer alone."));
    EXPECT_EQ(page.headline()->text(), headline);
    EXPECT_EQ(page.headline()->image()->symbol(), "iphone.and.arrow.forward");
    EXPECT_EQ(page.detail()->text(), detail);
    EXPECT_TRUE(page.modeMessage()->isHidden());
    // The card's accessible name is the headline, then ". ", then the detail, so both are read as
    // one sentence.
    EXPECT_EQ(page.statusCard()->accessibleName(), headline + QStringLiteral(". ") + detail);
    // No steps to pair a phone that cannot be paired, not even hidden ones:
    // the status card is the page's one card.
    EXPECT_EQ(page.findChildren<Card*>(), (QList<Card*>{page.statusCard()}));
    EXPECT_TRUE(page.deviceCards().empty());

    // A running session adds no word about a phone's shield.
    fixture.model->setSelectedMode(SessionMode::strict);
    await(fixture.model->blocking().startSession());
    settle();
    EXPECT_TRUE(page.modeMessage()->isHidden());
    EXPECT_EQ(page.statusCard()->accessibleName(), headline + QStringLiteral(". ") + detail);
}

TEST(PairedDevicesView, ShowsOneCardPerPhoneColouredByHowRecentlyItWasSeen) {
    RecoveredFixture fixture;
    PairedDevicesView page(*fixture.model);
    // Ages are measured from the published clock's now, which goes to pageWithPhones with the
    // devices: phone-1 was seen 30 seconds before it, phone-2 three hours (3 * 3600 = 10800
    // seconds) before.
    const Instant now = fixture.model->published().now();
    // The Mac is no phone: it gets no card.
    PairedDevice mac = testing::phone("mac", "This Mac", now);
    mac.platform = FocusDevicePlatform::macOS;
    // The Mac sits between the two phones, so cards[1] holding phone-2 shows that the skipped
    // device leaves the other cards in their order.
    const std::vector<PairedDevice> devices{
        testing::phone("phone-1", "Ada's iPhone", now.advanced(-30)),
        mac,
        testing::phone("phone-2", "Old <phone>", now.advanced(-3 * 3600)),
    };
    page.display(testing::pageWithPhones(devices, now));

    const std::vector<Card*> cards = page.deviceCards();
    ASSERT_EQ(cards.size(), 2u);
    const auto texts = [](Card* card) {
        QStringList shown;
        for (const Label* label : card->findChildren<Label*>()) {
            shown << label->text();
        }
        return shown;
    };
    EXPECT_TRUE(texts(cards[0]).contains(QStringLiteral("Ada's iPhone")));
    EXPECT_TRUE(texts(cards[1]).contains(QStringLiteral("Old <phone>")));
    // Takes the first child with a non-empty accessible name as the card's dot, or an empty string
    // if there is none.
    const auto dotName = [](Card* card) {
        for (const QWidget* child : card->findChildren<QWidget*>()) {
            if (!child->accessibleName().isEmpty()) {
                return child->accessibleName();
            }
        }
        return QString();
    };
    EXPECT_EQ(dotName(cards[0]), QStringLiteral("Recently connected"));
    // 30 seconds old reads as recent and 10800 seconds old as stale; these two ages do not fix
    // where the line between them falls.
    EXPECT_EQ(dotName(cards[1]), QStringLiteral("Connection stale"));
    // Picks the first label whose text holds a middle dot set between spaces, the line whose tone
    // is checked below.
    const auto statusLine = [](Card* card) {
        const auto labels = card->findChildren<Label*>();
        return *std::find_if(labels.begin(), labels.end(), [](const Label* label) {
            return label->text().contains(QStringLiteral(" \u00b7 "));
        });
    };
    EXPECT_EQ(statusLine(cards[0])->tone(), Tone::secondary);
    EXPECT_EQ(statusLine(cards[1])->tone(), Tone::orange);

    // The cards stay the same widgets while their phones stay.
    page.display(testing::pageWithPhones(devices, now.advanced(1)));
    EXPECT_EQ(page.deviceCards(), cards);

    // An empty list of devices removes every card.
    page.display(testing::pageWithPhones({}, now));
    EXPECT_TRUE(page.deviceCards().empty());
}

} // namespace
} // namespace kestrelane
