#pragma once

#include "app/AppEnvironment.h"
#include "core/planning/ReminderScheduling.h"

#include <QDBusConnection>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

class QThread;

namespace kestrelane {

// Task reminders as desktop notifications: each request is shown through the
// freedesktop notification service (org.freedesktop.Notifications on the
// session bus) when its fire time comes. The notification service keeps no
// schedule of its own, so the engine does: pending requests live in a small
// file, are armed with the engine's own timer and re-armed by the next engine
// over the same file; one whose time passed while no engine ran is shown once
// at start.
//
// Threads: the reminder coordinator calls from the app's core thread, which
// has no event loop and can be held for minutes by an administrator prompt.
// The engine therefore runs its timer, its file and its bus calls on a thread
// of its own; every call is carried out there, one at a time, and the caller
// waits for it. Due reminders are checked against the wall clock (`clock`), and
// the timer never waits longer than `recheckInterval`, so a computer that slept
// through a fire time shows the reminder soon after it wakes.
class LocalNotificationEngine final : public ReminderScheduling {
public:
    // The file in the data folder that keeps the pending reminders.
    static constexpr std::string_view pendingFileName = "Pending Reminders.json";
    static constexpr std::chrono::milliseconds defaultRecheckInterval{30'000};

    // `bus` is the session bus (a connection that is not connected counts as
    // no bus). Reads `pendingFile` (a missing or damaged file counts as no
    // pending reminders) and shows the ones already due soon after.
    LocalNotificationEngine(QDBusConnection bus, std::filesystem::path pendingFile, Clock clock,
                            std::chrono::milliseconds recheckInterval = defaultRecheckInterval);
    // Waits for a call in progress, then stops the timer thread. Must not be
    // destroyed on that thread (no caller is).
    ~LocalNotificationEngine() override;

    LocalNotificationEngine(const LocalNotificationEngine&) = delete;
    LocalNotificationEngine& operator=(const LocalNotificationEngine&) = delete;

    // authorized while the notification service is running on the bus or can
    // be started by it; denied otherwise, and without a bus. Never undetermined.
    ReminderAuthorization authorizationStatus() override;
    // There is nothing to ask: whether the service is there.
    bool requestAuthorization() override;
    // In list order: a request whose time has already come is dropped (never
    // shown, as a one-time trigger in the past never fires); a later one is
    // added to the pending file (replacing one with the same id). The first
    // request that cannot be written throws; the ones before it stay, the
    // rest are not added. Requests that came due while no engine ran were
    // planned while still ahead: those are shown at start.
    void schedule(const std::vector<ReminderRequest>& requests) override;
    void cancel(const Uuid& taskID) override;

    // The requests waiting for their time, in the order they were added.
    std::vector<ReminderRequest> pendingRequests() override;
    // Shows at once what is due by the clock, as the timer does when it
    // fires, and returns once that is done: a caller then knows that nothing
    // due is left to show (tests check that nothing was, without waiting).
    void deliverDue();

private:
    class Deliverer;

    // Runs `call` on the timer thread and waits for it; its result or
    // exception comes back to the caller.
    template <class Call>
    auto onTimerThread(Call call);

    std::unique_ptr<QThread> thread_;
    Deliverer* deliverer_ = nullptr; // lives on, and is deleted by, `thread_`
};

// `text` as a notification shows it: without control characters (C0, DEL and
// C1), which a title may hold but no notification should act on, and without
// the characters that override or isolate the direction of text (U+202A to
// U+202E, U+2066 to U+2069), which could make it read as something else. A
// run of line breaks and tabs becomes one space; everything else stays.
// Used for the summary, which every server takes as plain text.
QString notificationPlainText(std::string_view text);

// notificationPlainText for a notification body, which servers may read as
// markup: "&", "<" and ">" become entities, so the text shows as written.
QString notificationBodyText(std::string_view text);

} // namespace kestrelane
