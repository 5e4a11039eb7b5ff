#pragma once

#include "app/UserMessage.h"

#include <cstddef>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestrelane {

// What an engine call on the core thread gave: its value, or the user-facing
// message of the error it threw, never both. Reading
// the case an outcome is not throws std::bad_variant_access. Never dropped
// unread: a failure left unlooked-at is a failure the user never hears of.
template <class T>
class [[nodiscard]] Outcome {
    // What a call that returns nothing gives on success.
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct Failure {
        std::string message;
    };

public:
    static Outcome success() requires std::is_void_v<T> { return Outcome(std::in_place_index<0>); }
    static Outcome success(Value value) requires(!std::is_void_v<T>) {
        return Outcome(std::in_place_index<0>, std::move(value));
    }
    static Outcome failure(std::string message) {
        return Outcome(std::in_place_index<1>, Failure{std::move(message)});
    }

    bool succeeded() const noexcept { return state_.index() == 0; }

    // A success's value.
    Value& value() requires(!std::is_void_v<T>) { return std::get<0>(state_); }
    const Value& value() const requires(!std::is_void_v<T>) { return std::get<0>(state_); }
    // A failure's message.
    std::string& error() { return std::get<1>(state_).message; }
    const std::string& error() const { return std::get<1>(state_).message; }

private:
    template <std::size_t index, class... Args>
    explicit Outcome(std::in_place_index_t<index> which, Args&&... args)
        : state_(which, std::forward<Args>(args)...) {}

    std::variant<Value, Failure> state_;
};

// Runs `call` and turns an exception into its user-facing message.
template <class Call>
auto capture(Call&& call) -> Outcome<std::invoke_result_t<Call&>> {
    using T = std::invoke_result_t<Call&>;
    try {
        if constexpr (std::is_void_v<T>) {
            call();
            return Outcome<void>::success();
        } else {
            return Outcome<T>::success(call());
        }
    } catch (const std::exception& error) {
        return Outcome<T>::failure(userMessageOf(error));
    }
}

} // namespace kestrelane
