// The command envelope an agent writes to kestrelanectl's standard input.
// Whatever the bytes, reading them gives an envelope or a json::ReadError;
// an envelope read writes and reads back as itself.

#include "core/agent/AgentCommandEnvelope.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace kestrelane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<AgentCommandEnvelope> envelope;
    try {
        envelope = AgentCommandEnvelope::parse(text);
    } catch (const json::ReadError&) {
        return 0;
    }
    std::string written;
    json::Writer writer(written, json::Writer::Style::compact);
    write(writer, *envelope);
    writer.finish();
    std::optional<AgentCommandEnvelope> reread;
    try {
        reread = AgentCommandEnvelope::parse(written);
    } catch (const json::ReadError&) {
        fuzz::require(false, "an envelope read writes as an envelope that reads");
    }
    fuzz::require(*reread == *envelope, "an envelope read writes and reads back as itself");
    return 0;
}
