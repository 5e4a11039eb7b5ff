/*
 * Checks that the device identity provider, reading and writing through an in-memory secure value
 * store, creates a lower-case UUID text only when nothing is stored. It also checks that a stored
 * identifier is returned exactly as stored, that stored values which are not plain UUID text are
 * rejected, and that store errors pass through untouched. The fake store counts writes, so each
 * test can tell whether the provider wrote. Each case makes a fresh store, so counts and values
 * never carry over between cases.
 */
#include "core/support/Uuid.h"
#include "sync/DeviceIdentityError.h"
#include "sync/DeviceIdentityProvider.h"
#include "tests/sync/FakeSecureValueStore.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrelane {
namespace {

using testing::FakeSecureValueStore;

// The second call must find the value the first call wrote into the same store, so the write count
// stays at one.
TEST(DeviceIdentityProviderTests, CreatesALowerCaseIdentifierOnceAndKeepsIt) {
    FakeSecureValueStore store;
    const DeviceIdentityProvider provider(store);

    const std::string first = provider.loadOrCreate();
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(store.value, first);
    // 36 characters is the hyphenated UUID form: 32 hex digits and 4 hyphens.
    ASSERT_EQ(first.size(), 36U);
    // Parsing and re-rendering in lower case gives back the same text only if the generated text
    // was already canonical and lower case.
    EXPECT_EQ(Uuid::parse(first)->lowerText(), first);

    EXPECT_EQ(provider.loadOrCreate(), first);
    EXPECT_EQ(store.writes, 1);
}

TEST(DeviceIdentityProviderTests, ReturnsAStoredIdentifierAsStored) {
    FakeSecureValueStore store;
    // An upper-case identifier is accepted as it is and is not rewritten in lower case, so no
    // write occurs.
    store.value = "5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D";
    EXPECT_EQ(DeviceIdentityProvider(store).loadOrCreate(), "5A0C1E2D-3B4F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(store.writes, 0);
}

TEST(DeviceIdentityProviderTests, AStoredValueThatIsNoIdentifierIsCorrupt) {
    // Each entry is close to a UUID but not exactly one: a trailing newline, empty text, a leading
    // space, braces, no hyphens, a last byte that is not a hex digit, and a trailing NUL that the
    // explicit length of 37 keeps in the string.
    const std::string bad[] = {
        "5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d\n",
        "",
        " 5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d",
        "{5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d}",
        "5a0c1e2d3b4f4a6b8c7d9e0f1a2b3c4d",
        "5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4\xff",
        std::string("5a0c1e2d-3b4f-4a6b-8c7d-9e0f1a2b3c4d\0", 37),
    };
    for (const auto& value : bad) {
        FakeSecureValueStore store;
        store.value = value;
        try {
            DeviceIdentityProvider(store).loadOrCreate();
            // Reached only when no exception was thrown, which counts as a failure.
            ADD_FAILURE() << "accepted " << value;
        } catch (const DeviceIdentityError& error) {
            EXPECT_EQ(error, DeviceIdentityError::corruptIdentity());
        }
        // The stored value is left for other means to replace.
        EXPECT_EQ(store.value, value);
        // Zero writes shows the provider did not replace the bad value with a fresh identifier.
        EXPECT_EQ(store.writes, 0);
    }
}

// One error serves for both a failing read and a failing write. With the write failing, the empty
// store makes the provider try to create an identifier, which brings it to the write.
TEST(DeviceIdentityProviderTests, StoreFailuresPassOnUnchanged) {
    const auto failure = DeviceIdentityError::keychainStatus(-25300);
    FakeSecureValueStore unreadable;
    unreadable.readFailure = failure;
    FakeSecureValueStore unwritable;
    unwritable.writeFailure = failure;
    for (FakeSecureValueStore* store : {&unreadable, &unwritable}) {
        try {
            DeviceIdentityProvider(*store).loadOrCreate();
            ADD_FAILURE() << "no failure";
        } catch (const DeviceIdentityError& error) {
            EXPECT_EQ(error, failure);
            // The status given at construction must survive the throw and catch.
            EXPECT_EQ(error.status(), -25300);
        }
        // Neither store ends up with a value. The read failure happens before any write, and the
        // fake throws the write failure before it assigns.
        EXPECT_EQ(store->value, std::nullopt);
    }
}

} // namespace
} // namespace kestrelane
