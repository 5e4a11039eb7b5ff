#pragma once

// A record's stored fields listed once, as a tuple of descriptors that each
// hold a member pointer (`member`). Reading, writing and creating the record
// walk that list, and listsEveryMember() checks at compile time that the list
// names each member of the record exactly once: a member added to the record
// but not to the list does not compile where the check is asserted.

#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kestrelane::record {

namespace detail {

// Converts to anything; only ever named in unevaluated braced initialisers.
struct AnyValue {
    template <class T>
    operator T() const;
};

template <class T, std::size_t... I>
constexpr bool bracedFrom(std::index_sequence<I...>) {
    return requires {
        T{(void(I), AnyValue{})...};
    };
}

} // namespace detail

// The number of members of an aggregate: the most initialisers its braces take.
template <class T, std::size_t N = 0>
constexpr std::size_t memberCount() {
    static_assert(std::is_aggregate_v<T>, "counts the members of aggregates only");
    if constexpr (!detail::bracedFrom<T>(std::make_index_sequence<N + 1>())) {
        return N;
    } else {
        return memberCount<T, N + 1>();
    }
}

// Whether a member is an optional value, written only when present.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Calls `visit(field)` for each descriptor of `table`, in order.
template <class Table, class Visit>
constexpr void forEach(const Table& table, Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, table);
}

// Whether `table` names every member of `Record` once: as many descriptors
// as members, no member pointer listed twice. `pointer(field)` gives the
// descriptor's pointer into `Record`.
template <class Record, class Table, class Pointer>
constexpr bool listsEveryMember(const Table& table, Pointer pointer) {
    constexpr std::size_t count = std::tuple_size_v<Table>;
    if (count != memberCount<Record>()) {
        return false;
    }
    bool distinct = true;
    forEach(table, [&](const auto& a) {
        int same = 0;
        forEach(table, [&](const auto& b) {
            if constexpr (std::is_same_v<decltype(pointer(a)), decltype(pointer(b))>) {
                same += pointer(a) == pointer(b) ? 1 : 0;
            }
        });
        distinct = distinct && same == 1;
    });
    return distinct;
}

template <class Record, class Table>
constexpr bool listsEveryMember(const Table& table) {
    return listsEveryMember<Record>(table, [](const auto& field) { return field.member; });
}

} // namespace kestrelane::record
