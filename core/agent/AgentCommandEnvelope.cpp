/*
 * Converts an agent command envelope between JSON and its struct: parse parses the whole text
 * under a nesting limit and hands the root to fromJSON, which reads each key in turn into a
 * default envelope, and write emits the fields back as one object.
 */
#include "core/agent/AgentCommandEnvelope.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

namespace kestrelane {

AgentCommandEnvelope AgentCommandEnvelope::fromJSON(const json::Value& value) {
    const json::Object object = value.object();
    AgentCommandEnvelope envelope;
    // Any 64-bit value is taken here; a version other than 1 is refused later by the command
    // service, not by the reader.
    envelope.version = object.required("version").int64();
    envelope.command = object.required("command").string();
    if (const auto revision = object.optional("expectedRevision")) {
        envelope.expectedRevision = revision->int64();
    }
    if (const auto approval = object.optional("userApproval")) {
        envelope.userApproval = approval->boolean();
    }
    if (const auto payload = object.optional("payload")) {
        for (const auto& [key, member] : payload->object()) {
            envelope.payload.try_emplace(std::string(key), JSONValue::fromJSON(member));
        }
    }
    return envelope;
}

AgentCommandEnvelope AgentCommandEnvelope::parse(std::string_view text) {
    // The envelope and its payload object sit above the payload's own values,
    // which JSONValue limits itself.
    const auto document = json::Document::parse(text, JSONValue::maximumDepth + 4);
    return fromJSON(document.root());
}

void write(json::Writer& w, const AgentCommandEnvelope& envelope) {
    // Keys go out in alphabetical order, and the payload map is wrapped as a JSONValue so it is
    // written as one object.
    json::writeObject(w, json::field<"command">(envelope.command),
                      json::field<"expectedRevision">(envelope.expectedRevision),
                      json::field<"payload">(JSONValue(envelope.payload)),
                      json::field<"userApproval">(envelope.userApproval),
                      json::field<"version">(envelope.version));
}

} // namespace kestrelane
