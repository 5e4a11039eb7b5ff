/*
 * Joins an error's message with the data file's next step, whenever dataFileNextStep gives one.
 */
#include "app/UserMessage.h"

#include "app/DataFileProblem.h"

namespace kestrelane {

std::string userMessageOf(const std::exception& error) {
    const std::string next = dataFileNextStep(error);
    return next.empty() ? std::string(error.what()) : asSentence(error.what()) + " " + next;
}

} // namespace kestrelane
