#pragma once

#include <cstdint>
#include <initializer_list>

namespace kestrelane {

// The values the model publishes for the pages, each written once, as one
// line of one of the two lists below:
//
//   X(Type, name, Name, start)
//
// From that line come the case PublishedValue::name (the bit that a page's
// shown() names), PublishedState's member, its getter `name()` and its setter
// `setName()`, which tells the model only when the value changes, and, for
// the user's choices, the setter on AppModel that the views call. `start` is
// the value the model starts with (nothing: an empty one); it may read
// `initial`, the PublishedState::Initial the model is made with. A type with
// a comma in it needs an alias first.
//
// Two values have rules of their own beyond the line (PublishedState::publish):
// - selectedTask: every setting counts an opening (selectionCount()), an
//   equal one too, so that a save closes only the editor it came from;
// - taskSnapshot: every setting marks the tasks as read (tasksLoaded()), and
//   the document it replaces is freed on the core thread, not the GUI thread.
// A snapshot is equal to another when it is the same document at the same
// revision; every other value by its operator==.

// What the user chooses: set by the views through AppModel.
#define KESTRELANE_USER_CHOICES(X)                                                                 \
    X(std::optional<Destination>, destination, Destination, Destination::today)                    \
    X(LocalDay, selectedDay, SelectedDay, initial.today)                                           \
    X(std::string, quickTitle, QuickTitle, )                                                       \
    X(std::optional<FocusTask>, selectedTask, SelectedTask, )                                      \
    X(DurationChoice, durationChoice, DurationChoice, DurationChoice::twentyFive)                  \
    X(std::int64_t, customMinutes, CustomMinutes, 90)                                              \
    X(SessionMode, selectedMode, SelectedMode, SessionMode::flexible)                              \
    X(std::string, domainInput, DomainInput, )

// What the model's own work finds: set by the model's parts only.
// `editorError` is the message of any action that failed, which the window's
// alert shows, not only the task editor's.
#define KESTRELANE_MODEL_VALUES(X)                                                                 \
    X(TaskStoreSnapshot, taskSnapshot, TaskSnapshot, PersistedState::initial())                    \
    X(std::optional<Uuid>, selectedGroupID, SelectedGroupID, )                                     \
    X(std::optional<std::string>, editorError, EditorError, )                                      \
    X(std::optional<std::string>, reminderWarning, ReminderWarning, )                              \
    X(Instant, reviewWeekInstant, ReviewWeekInstant, initial.now)                                  \
    X(Instant, now, Now, initial.now)                                                              \
    X(std::optional<std::string>, protectionError, ProtectionError, )                              \
    X(BackupStatus, backupStatus, BackupStatus, BackupStatus::preparing())                         \
    X(SessionEngineState, blockingSessions, BlockingSessions, std::move(initial.blockingSessions)) \
    X(bool, waitingForDataFile, WaitingForDataFile, false)                                         \
    X(std::optional<DataFileProblem>, dataFileProblem, DataFileProblem, )                          \
    X(std::optional<EmptyGeneration>, emptyGeneration, EmptyGeneration, )

#define KESTRELANE_PUBLISHED_VALUES(X)                                                             \
    KESTRELANE_USER_CHOICES(X)                                                                     \
    KESTRELANE_MODEL_VALUES(X)

// One case per published value.
enum class PublishedValue : std::uint8_t {
#define KESTRELANE_PUBLISHED_VALUE_CASE(Type, name, Name, start) name,
    KESTRELANE_PUBLISHED_VALUES(KESTRELANE_PUBLISHED_VALUE_CASE)
#undef KESTRELANE_PUBLISHED_VALUE_CASE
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
#define KESTRELANE_PUBLISHED_VALUE_COUNT(Type, name, Name, start) +1
    static_assert(0 KESTRELANE_PUBLISHED_VALUES(KESTRELANE_PUBLISHED_VALUE_COUNT) <= 32,
                  "one bit per published value");
#undef KESTRELANE_PUBLISHED_VALUE_COUNT

    static constexpr std::uint32_t bit(PublishedValue value) {
        return std::uint32_t{1} << static_cast<unsigned>(value);
    }

    std::uint32_t bits_ = 0;
};

} // namespace kestrelane
