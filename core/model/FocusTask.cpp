#include "core/model/FocusTask.h"

#include "core/model/FocusTaskFields.h"
#include "core/model/ProductivityValidationError.h"
#include "core/support/JsonEnum.h"
#include "core/support/Text.h"

#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kestrelane {

namespace {

// A creation field moved onto the task: as it is, or the value of an
// optional that is present (an absent one leaves the task's default).
template <class T>
void take(T& to, T&& from) {
    to = std::move(from);
}
template <class T>
void take(T& to, std::optional<T>&& from) {
    if (from) {
        to = std::move(*from);
    }
}

constexpr std::size_t fieldCount = std::tuple_size_v<decltype(focusTaskFields)>;

template <std::size_t I>
void readField(FocusTask& task, json::Cursor& value) {
    readTaskValue(value, task.*std::get<I>(focusTaskFields).member,
                  [](json::Cursor& record, auto& to) {
                      to = std::remove_cvref_t<decltype(to)>::fromJSON(record);
                  });
}

// The key of the I-th field, as a constant key of the writer.
template <std::size_t I>
consteval auto keyName() {
    constexpr std::string_view key = std::get<I>(focusTaskFields).key;
    return json::Name<key.size() + 1>(key);
}

// The I-th field as writeObject's member (an optional one that is empty is
// left out).
template <std::size_t I>
auto writtenField(const FocusTask& task) {
    return json::field<keyName<I>()>(task.*std::get<I>(focusTaskFields).member);
}

using FieldReader = void (*)(FocusTask&, json::Cursor&);

// The reader of each field, by its index in focusTaskKeys.
template <std::size_t... I>
constexpr std::array<FieldReader, fieldCount> fieldReaders(std::index_sequence<I...>) {
    return {&readField<I>...};
}

// Every field, keys in ascending byte order as the file holds them.
template <std::size_t... I>
void writeFields(json::Writer& w, const FocusTask& task, std::index_sequence<I...>) {
    json::writeObject(w, writtenField<focusTaskKeys.byName()[I]>(task)...);
}

} // namespace

FocusTask FocusTask::create(Fields f) {
    const bool updated = f.updatedAt.has_value();
    FocusTask task;
    record::forEach(focusTaskFields, [&](const auto& field) {
        take(task.*field.member, std::move(f.*field.source));
    });
    task.title = std::string(trimmedWhitespace(task.title));
    if (!updated) {
        task.updatedAt = task.createdAt;
    }
    task.validate();
    return task;
}

void FocusTask::validate() const {
    if (isBlank(title)) {
        throw ProductivityValidationError::blankTitle();
    }
    if (estimatedMinutes && (*estimatedMinutes < 0 || *estimatedMinutes > maximumEstimateMinutes)) {
        throw ProductivityValidationError::invalidEstimate();
    }
}

FocusTask FocusTask::fromJSON(json::Cursor& value) {
    static constexpr auto readers = fieldReaders(std::make_index_sequence<fieldCount>());
    FocusTask task;
    json::readObject(value, focusTaskKeys,
                     [&](std::size_t key, json::Cursor& member) { readers[key](task, member); });
    return task;
}

void write(json::Writer& w, const FocusTask& task) {
    writeFields(w, task, std::make_index_sequence<fieldCount>());
}

} // namespace kestrelane
