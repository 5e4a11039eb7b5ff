#pragma once

#include "app/AppTypes.h"
#include "app/BackupStatus.h"
#include "app/DataFileProblem.h"
#include "app/PublishedValues.h"
#include "app/SessionEngineState.h"
#include "core/model/FocusTask.h"
#include "core/model/LocalDay.h"
#include "core/store/TaskStoreSnapshot.h"
#include "core/support/Instant.h"
#include "core/support/Uuid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrelane {

class CoreThread;

// What the pages show, published on the GUI thread: the values listed in
// PublishedValues.h, each with its getter and setter made from its line
// there. The model's parts write it; the views read it (AppModel::published())
// and write only the user's choices, through AppModel.
//
// An assignment tells the owner which value it changed; one of an equal value
// tells no one. So the heartbeat, which publishes every second what it found
// (mostly what is already shown), is heard only for what moved: the clock,
// and a task document only when it is another one.
class PublishedState {
public:
    struct Initial {
        // The moment the model was made: `now`, the reviewed week and, on the
        // calendar, the selected day.
        Instant now;
        LocalDay today;
        SessionEngineState blockingSessions;
        // True when no file will be read (the data folder cannot be found).
        bool tasksLoaded = false;
    };

    using Published = std::function<void(PublishedValue)>;

    // `published` hears of every assignment that changes its value. `core` (none without a data
    // folder) frees replaced task documents.
    PublishedState(Published published, CoreThread* core, Initial initial);
    ~PublishedState();

    PublishedState(const PublishedState&) = delete;
    PublishedState& operator=(const PublishedState&) = delete;

    // How many times the selected task was set: a save tells by it whether
    // the editor it closes is still the one it came from.
    std::uint64_t selectionCount() const { return selectionCount_; }
    // Whether the task list has been read (it is published with the first
    // snapshot): until then the model holds the initial, empty state, which
    // says nothing about the user's tasks.
    bool tasksLoaded() const { return tasksLoaded_; }

    // Each value's getter and setter (see PublishedValues.h).
#define KESTRELANE_PUBLISHED_GETTER(Type, name, Name, start)                                       \
    const Type& name() const {                                                                     \
        return name##_;                                                                            \
    }
    KESTRELANE_PUBLISHED_VALUES(KESTRELANE_PUBLISHED_GETTER)
#undef KESTRELANE_PUBLISHED_GETTER

#define KESTRELANE_PUBLISHED_SETTER(Type, name, Name, start) void set##Name(Type value);
    KESTRELANE_PUBLISHED_VALUES(KESTRELANE_PUBLISHED_SETTER)
#undef KESTRELANE_PUBLISHED_SETTER

private:
    template <PublishedValue which, class T>
    void publish(T& field, T value);

    Published published_;
    CoreThread* core_;
    std::uint64_t selectionCount_ = 0;
    bool tasksLoaded_;

#define KESTRELANE_PUBLISHED_MEMBER(Type, name, Name, start) Type name##_;
    KESTRELANE_PUBLISHED_VALUES(KESTRELANE_PUBLISHED_MEMBER)
#undef KESTRELANE_PUBLISHED_MEMBER
};

} // namespace kestrelane
