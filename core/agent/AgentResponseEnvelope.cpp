#include "core/agent/AgentResponseEnvelope.h"

#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"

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

namespace {

// A result holds every number as a double (the protocol has no integer case),
// so it is written the way a JSONValue that was read from its text would be.
void writeResult(json::Writer& w, const ResultWriter& writeResult) {
    w.setIntegers(json::Writer::Integers::asDoubles);
    writeResult(w);
    w.setIntegers(json::Writer::Integers::exact);
}

void writeEnvelope(json::Writer& w, const AgentResponseEnvelope& response,
                   const ResultWriter* result) {
    // The result comes from the records' writer when there is one, else from
    // the envelope's value.
    const auto written = json::writtenBy([&](json::Writer& writer) {
        if (result) {
            writeResult(writer, *result);
        } else {
            write(writer, *response.result);
        }
    });
    const std::optional<decltype(written)> resultField =
        result || response.result ? std::optional(written) : std::nullopt;
    json::writeObject(w, json::field<"error">(response.error), json::field<"ok">(response.ok),
                      json::field<"result">(resultField),
                      json::field<"revision">(response.revision),
                      json::field<"version">(response.version));
}

std::string encode(const AgentResponseEnvelope& response, const ResultWriter* result) {
    // Through a sink, which takes the text in large chunks: a writer into a
    // string would hand a list of thousands of tasks over at every value.
    std::string text;
    json::Writer writer([&text](std::string_view chunk) { json::appendGrowing(text, chunk); },
                        json::Writer::Style::compact, json::Writer::Instants::iso8601);
    // The answer is one line, also to readers that split lines at these.
    writer.setLineSeparators(json::Writer::LineSeparators::escaped);
    writeEnvelope(writer, response, result);
    writer.finish();
    return text;
}

} // namespace

void write(json::Writer& w, const AgentResponseEnvelope& response) {
    writeEnvelope(w, response, nullptr);
}

std::string encodeResponse(const AgentResponseEnvelope& response) {
    return encode(response, nullptr);
}

std::string encodeResponse(const AgentResponseEnvelope& response, const ResultWriter& result) {
    return encode(response, &result);
}

JSONValue resultValue(const ResultWriter& result) {
    // Through a sink, which takes the text in large chunks: a writer into a
    // string would hand a list of thousands of tasks over at every value.
    std::string text;
    json::Writer writer([&text](std::string_view chunk) { json::appendGrowing(text, chunk); },
                        json::Writer::Style::compact, json::Writer::Instants::iso8601);
    writeResult(writer, result);
    writer.finish();
    return JSONValue::parse(text);
}

} // namespace kestrelane
