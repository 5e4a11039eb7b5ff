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
    w.beginObject();
    w.field("code", error.code);
    w.field("message", error.message);
    w.endObject();
}

} // namespace kestrelane
