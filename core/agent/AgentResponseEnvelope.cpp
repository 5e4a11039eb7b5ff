#include "AgentResponseEnvelope.h"

namespace kestrelane {

AgentResponseEnvelope AgentResponseEnvelope::fromJSON(const json::Value& value) {
    const json::Object object = value.object();
    AgentResponseEnvelope response;
    response.version = object.required("version").int64();
    response.ok = object.required("ok").boolean();
    if (const auto revision = object.optional("revision")) {
        response.revision = revision->int64();
    }
    if (const auto result = object.optional("result")) {
        response.result = JSONValue::fromJSON(*result);
    }
    if (const auto error = object.optional("error")) {
        response.error = AgentCommandError::fromJSON(*error);
    }
    return response;
}

AgentResponseEnvelope AgentResponseEnvelope::parse(std::string_view text) {
    const auto document = json::Document::parse(text, JSONValue::maximumDepth + 4);
    return fromJSON(document.root());
}

void write(json::Writer& w, const AgentResponseEnvelope& response) {
    w.beginObject();
    w.optionalField("error", response.error);
    w.field("ok", response.ok);
    w.optionalField("result", response.result);
    w.optionalField("revision", response.revision);
    w.field("version", response.version);
    w.endObject();
}

std::string encodeResponse(const AgentResponseEnvelope& response) {
    std::string text;
    json::Writer writer(text, json::Writer::Style::compact, json::Writer::Instants::iso8601);
    write(writer, response);
    writer.finish();
    return text;
}

} // namespace kestrelane
