#pragma once

#include "core/model/FocusTask.h"
#include "core/planning/ReminderRequest.h"
#include "core/planning/ReminderWarning.h"
#include "core/planning/WeeklyReview.h"
#include "core/support/Calendar.h"
#include "core/support/JsonWriter.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace kestrelane::testing {

// A fixed identifier whose text starts with the given prefix of hex digits,
// so tests can choose how identifiers sort ("0", "A", "B1", ...).
inline Uuid fixedID(const std::string& prefix) {
    std::string text = "00000000-0000-4000-8000-000000000000";
    for (std::size_t i = 0, j = 0; i < prefix.size() && j < text.size(); ++j) {
        if (text[j] != '-') {
            text[j] = prefix[i++];
        }
    }
    return *Uuid::parse(text);
}

// A valid pending task with the given identifier prefix; tests set the rest.
inline FocusTask plainTask(const std::string& idPrefix) {
    FocusTask task;
    task.id = fixedID(idPrefix);
    task.title = "Task " + idPrefix;
    return task;
}

// Berlin: CET (UTC+1), CEST (UTC+2) from 29 March 2026.
inline Calendar berlin(int firstWeekday) {
    return Calendar::fixed("Europe/Berlin", firstWeekday);
}

// Wall-clock time in Berlin.
inline Instant berlinTime(std::int64_t y, std::int64_t m, std::int64_t d, int h = 0, int min = 0,
                          int s = 0) {
    return *berlin(Calendar::monday).instant({y, m, d}, h, min, s);
}

} // namespace kestrelane::testing

namespace kestrelane {

// Readable failure messages: records print as their JSON.
template <class T>
void printJSON(const T& value, std::ostream* os) {
    std::string text;
    json::Writer w(text, json::Writer::Style::compact);
    write(w, value);
    *os << text;
}

inline void PrintTo(const WeeklyReview& review, std::ostream* os) {
    printJSON(review, os);
}
inline void PrintTo(const ReminderRequest& request, std::ostream* os) {
    printJSON(request, os);
}
inline void PrintTo(const ReminderWarning& warning, std::ostream* os) {
    *os << (warning.kind() == ReminderWarning::Kind::permissionDenied
                ? "permissionDenied"
                : "schedulingFailed(" + warning.message() + ")");
}

} // namespace kestrelane
