#include "core/support/RecordFields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace kestrelane {
namespace {

// A record with members of distinct and of repeated types, and the
// descriptor lists that do and do not name each of them once.
struct Sample {
    int count = 0;
    int limit = 0;
    std::string name;
    std::optional<double> share;
};

template <class T>
struct SampleField {
    T Sample::*member;
};

template <class T>
SampleField(T Sample::*) -> SampleField<T>;

constexpr std::tuple everyField{SampleField{&Sample::count}, SampleField{&Sample::limit},
                                SampleField{&Sample::name}, SampleField{&Sample::share}};
// A member added to the record without its descriptor.
constexpr std::tuple missingOne{SampleField{&Sample::count}, SampleField{&Sample::limit},
                                SampleField{&Sample::name}};
// As many descriptors as members, but one member named twice and one not at all.
constexpr std::tuple oneTwice{SampleField{&Sample::count}, SampleField{&Sample::count},
                              SampleField{&Sample::name}, SampleField{&Sample::share}};

static_assert(record::memberCount<Sample>() == 4);
static_assert(record::listsEveryMember<Sample>(everyField));
static_assert(!record::listsEveryMember<Sample>(missingOne));
static_assert(!record::listsEveryMember<Sample>(oneTwice));

TEST(RecordFieldsTests, forEachVisitsTheDescriptorsInOrder) {
    Sample sample{.count = 1, .limit = 2, .name = "three", .share = 0.5};
    std::string seen;
    record::forEach(everyField, [&](const auto& field) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(sample.*field.member)>, int>) {
            seen += std::to_string(sample.*field.member) + ",";
        } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(sample.*field.member)>,
                                            std::string>) {
            seen += sample.*field.member + ",";
        } else {
            seen += sample.*field.member ? "share" : "none";
        }
    });
    EXPECT_EQ(seen, "1,2,three,share");
}

} // namespace
} // namespace kestrelane
