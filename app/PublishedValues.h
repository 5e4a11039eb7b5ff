#pragma once

#include <cstdint>
#include <initializer_list>

namespace kestrelane {

// The values the model publishes for the pages (PublishedState), one per
// setter. Adding a value: a case here, its member, getter and setter in
// PublishedState, and the getter on AppModel.
enum class PublishedValue : std::uint8_t {
    taskSnapshot,
    destination,
    selectedDay,
    quickTitle,
    selectedTask,
    durationChoice,
    customMinutes,
    selectedMode,
    selectedGroupID,
    domainInput,
    editorError,
    reminderWarning,
    reviewDate,
    now,
    protectionError,
    pairedDeviceProtection,
    pairedDevices,
    pairingState,
    backupStatus,
    blockingSessions,
    waitingForDataFile,
    dataFileProblem,
};

// A set of published values: what one publication changed, or what a page
// shows. A page refreshes only when the two meet, so the heartbeat, which
// moves the clock every second and mostly publishes what is already shown,
// leaves the pages that show no clock alone.
class PublishedValues {
public:
    constexpr PublishedValues() = default;
    constexpr PublishedValues(PublishedValue value) : bits_(bit(value)) {}
    constexpr PublishedValues(std::initializer_list<PublishedValue> values) {
        for (PublishedValue value : values) {
            bits_ |= bit(value);
        }
    }

    constexpr bool contains(PublishedValue value) const { return (bits_ & bit(value)) != 0; }
    constexpr bool intersects(PublishedValues other) const { return (bits_ & other.bits_) != 0; }
    constexpr bool empty() const { return bits_ == 0; }

    constexpr PublishedValues operator|(PublishedValues other) const {
        PublishedValues both;
        both.bits_ = bits_ | other.bits_;
        return both;
    }
    constexpr PublishedValues& operator|=(PublishedValues other) {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr bool operator==(const PublishedValues&) const = default;

private:
    static constexpr std::uint32_t bit(PublishedValue value) {
        return std::uint32_t{1} << static_cast<unsigned>(value);
    }

    std::uint32_t bits_ = 0;
};

} // namespace kestrelane
