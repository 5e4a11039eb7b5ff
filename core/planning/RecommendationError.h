#pragma once

#include "support/Error.h"

namespace kestrelane {

// Why a proposal could not be approved or dismissed.
class RecommendationError : public Error {
public:
    enum class Kind { proposalNotFound, proposalNotPending, taskChanged };

    static RecommendationError proposalNotFound() {
        return {Kind::proposalNotFound, "The recommendation no longer exists."};
    }
    static RecommendationError proposalNotPending() {
        return {Kind::proposalNotPending, "The recommendation was already handled."};
    }
    static RecommendationError taskChanged() {
        return {Kind::taskChanged,
                "The task changed after this recommendation was created. Generate a new review."};
    }

    Kind kind() const { return kind_; }
    bool operator==(const RecommendationError& other) const { return kind_ == other.kind_; }

private:
    RecommendationError(Kind kind, std::string message) : Error(std::move(message)), kind_(kind) {}
    Kind kind_;
};

} // namespace kestrelane
