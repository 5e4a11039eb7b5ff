#include "app/PublishedState.h"

#include "app/CoreThread.h"
#include "core/model/PersistedState.h"

#include <utility>

namespace kestrelane {

PublishedState::PublishedState(Published published, CoreThread* core, Initial initial)
    : published_(std::move(published)), core_(core),
      tasksLoaded_(initial.tasksLoaded)
#define KESTRELANE_PUBLISHED_START(Type, name, Name, start) , name##_(start)
          KESTRELANE_PUBLISHED_VALUES(KESTRELANE_PUBLISHED_START)
#undef KESTRELANE_PUBLISHED_START
{}

PublishedState::~PublishedState() = default;

namespace {

template <class T>
bool same(const T& shown, const T& value) {
    return shown == value;
}

// A snapshot is the same when it is the same document at the same revision;
// comparing two documents' contents would cost more than the pages' refresh
// it could spare.
bool same(const TaskStoreSnapshot& shown, const TaskStoreSnapshot& value) {
    return shown.state == value.state && shown.revision == value.revision;
}

} // namespace

template <PublishedValue which, class T>
void PublishedState::publish(T& field, T value) {
    if constexpr (which == PublishedValue::selectedTask) {
        // Every opening counts, of the same task too.
        ++selectionCount_;
    }
    if constexpr (which == PublishedValue::taskSnapshot) {
        tasksLoaded_ = true;
    }
    if (same(field, value)) {
        return;
    }
    T previous = std::exchange(field, std::move(value));
    published_(which);
    if constexpr (which == PublishedValue::taskSnapshot) {
        if (core_ && previous.state != field.state) {
            // A replaced document is freed where documents are made: the GUI
            // thread is spared the work, and the core thread's allocator gets
            // its memory back for the next read instead of faulting in fresh
            // pages.
            core_->run([document = std::move(previous.state)]() mutable { document.reset(); });
        }
    }
}

#define KESTRELANE_PUBLISHED_SETTER(Type, name, Name, start)                                       \
    void PublishedState::set##Name(Type value) {                                                   \
        publish<PublishedValue::name>(name##_, std::move(value));                                  \
    }
KESTRELANE_PUBLISHED_VALUES(KESTRELANE_PUBLISHED_SETTER)
#undef KESTRELANE_PUBLISHED_SETTER

} // namespace kestrelane
