/*
 * Reads and writes the code-and-message object of a failed agent response; reading takes both keys
 * as texts and fails without either.
 */
#include "core/agent/AgentCommandError.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

AgentCommandError AgentCommandError::fromJSON(const json::Value& value) {
    const json::Object object = value.object();
    return {std::string(object.required("code").string()),
            std::string(object.required("message").string())};
}

void write(json::Writer& w, const AgentCommandError& error) {
    json::writeObject(w, json::field<"code">(error.code), json::field<"message">(error.message));
}

} // namespace kestrelane
