/*
 * Failure kinds for handling a proposal, each made by a static factory that pairs one
 * RecommendationErrorKind with a fixed user-facing sentence, filed by KindedError under the
 * recommendation category.
 */
#pragma once

#include "core/support/Error.h"

namespace kestrelane {

enum class RecommendationErrorKind { proposalNotFound, proposalNotPending, taskChanged };

// Why a proposal could not be approved or dismissed.
class RecommendationError
    : public KindedError<RecommendationErrorKind, ErrorCategory::recommendation> {
public:
    static RecommendationError proposalNotFound() {
        return {Kind::proposalNotFound, "The recommendation no longer exists."};
    }
    static RecommendationError proposalNotPending() {
        return {Kind::proposalNotPending, "The recommendation was already handled."};
    }
    // The message sends the user to a new review, because this kind reports a task that no longer
    // matches its proposal.
    static RecommendationError taskChanged() {
        return {Kind::taskChanged,
                "The task changed after this recommendation was created. Generate a new review."};
    }

private:
    using KindedError::KindedError;
};

} // namespace kestrelane
