#pragma once

#include "core/model/FocusTask.h"
#include "core/support/JsonEnum.h"
#include "core/support/JsonReader.h"
#include "core/support/RecordFields.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace kestrelane {

// One stored field of a task: its key in the state file, whether reading
// requires it, and the member it fills in the task and in FocusTask::Fields.
template <class Member, class Source>
struct FocusTaskField {
    std::string_view key;
    bool required;
    Member FocusTask::*member;
    Source FocusTask::Fields::*source;
};

template <class Member, class Source>
FocusTaskField(std::string_view, bool, Member FocusTask::*, Source FocusTask::Fields::*)
    -> FocusTaskField<Member, Source>;

// The task's fields, listed once, in the order they are read (which decides
// the error of a task with several faults). Creating, reading and writing a
// task walk this list; the file holds the keys sorted.
inline constexpr std::tuple focusTaskFields{
    FocusTaskField{"id", true, &FocusTask::id, &FocusTask::Fields::id},
    FocusTaskField{"title", true, &FocusTask::title, &FocusTask::Fields::title},
    FocusTaskField{"notes", true, &FocusTask::notes, &FocusTask::Fields::notes},
    FocusTaskField{"plannedDay", false, &FocusTask::plannedDay, &FocusTask::Fields::plannedDay},
    FocusTaskField{"scheduledStart", false, &FocusTask::scheduledStart,
                   &FocusTask::Fields::scheduledStart},
    FocusTaskField{"estimatedMinutes", false, &FocusTask::estimatedMinutes,
                   &FocusTask::Fields::estimatedMinutes},
    FocusTaskField{"priority", true, &FocusTask::priority, &FocusTask::Fields::priority},
    FocusTaskField{"manualPosition", true, &FocusTask::manualPosition,
                   &FocusTask::Fields::manualPosition},
    FocusTaskField{"status", true, &FocusTask::status, &FocusTask::Fields::status},
    FocusTaskField{"reminder", false, &FocusTask::reminder, &FocusTask::Fields::reminder},
    FocusTaskField{"blockingGroupID", false, &FocusTask::blockingGroupID,
                   &FocusTask::Fields::blockingGroupID},
    FocusTaskField{"createdAt", true, &FocusTask::createdAt, &FocusTask::Fields::createdAt},
    FocusTaskField{"updatedAt", true, &FocusTask::updatedAt, &FocusTask::Fields::updatedAt},
    FocusTaskField{"startedAt", false, &FocusTask::startedAt, &FocusTask::Fields::startedAt},
    FocusTaskField{"completedAt", false, &FocusTask::completedAt, &FocusTask::Fields::completedAt},
    FocusTaskField{"lastSkippedAt", false, &FocusTask::lastSkippedAt,
                   &FocusTask::Fields::lastSkippedAt},
    FocusTaskField{"skipCount", true, &FocusTask::skipCount, &FocusTask::Fields::skipCount},
    FocusTaskField{"accumulatedFocusSeconds", true, &FocusTask::accumulatedFocusSeconds,
                   &FocusTask::Fields::accumulatedFocusSeconds},
    FocusTaskField{"activeSegmentStartedAt", false, &FocusTask::activeSegmentStartedAt,
                   &FocusTask::Fields::activeSegmentStartedAt},
};

// A member of the task or of its creation fields left out of the list fails here.
static_assert(record::listsEveryMember<FocusTask>(focusTaskFields),
              "every member of FocusTask is listed in focusTaskFields once");
static_assert(record::listsEveryMember<FocusTask::Fields>(focusTaskFields,
                                                          [](const auto& field) {
                                                              return field.source;
                                                          }),
              "every member of FocusTask::Fields is listed in focusTaskFields once");

// One stored value of a task, from `value` (a json::Cursor, or a json::Value
// of a parsed tree): scalars and enumerations by their JSON type, records
// (days, reminders) by `readRecord(value, to)`.
template <class Source, class T, class ReadRecord>
void readTaskValue(Source& value, T& to, ReadRecord readRecord) {
    if constexpr (record::IsOptional<T>::value) {
        readTaskValue(value, to.emplace(), readRecord);
    } else if constexpr (std::is_same_v<T, Uuid>) {
        to = value.uuid();
    } else if constexpr (std::is_same_v<T, std::string>) {
        to = value.string();
    } else if constexpr (std::is_same_v<T, Instant>) {
        to = value.instant();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        to = value.int64();
    } else if constexpr (std::is_same_v<T, double>) {
        to = value.number();
    } else if constexpr (TextEnum<T>) {
        to = json::readEnum<T>(value);
    } else {
        readRecord(value, to);
    }
}

// The reader's keys, from the list: `keys[i]` is the i-th field.
inline constexpr auto focusTaskKeys = std::apply(
    [](const auto&... field) {
        return json::Keys{json::Key{field.key, field.required}...};
    },
    focusTaskFields);

} // namespace kestrelane
