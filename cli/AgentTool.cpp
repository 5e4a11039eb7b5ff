#include "AgentTool.h"

#include "agent/AgentCommandService.h"
#include "agent/AgentResponses.h"
#include "blocking/HostsBlockingEngine.h"
#include "planning/RecommendationEngine.h"
#include "store/TaskStore.h"

#include <optional>

namespace kestrelane {

std::string invalidEnvelopeLine() {
    // Written by hand rather than by the response writer, which could itself be
    // what failed.
    return std::string(R"({"version":1,"ok":false,"error":{"code":")") +
           std::string(agent::codes::invalidEnvelope) + R"(","message":")" +
           std::string(agent::messages::invalidEnvelope) + "\"}}\n";
}

namespace {

AgentToolRun refused() {
    return {invalidEnvelopeLine(), invalidEnvelopeExitStatus};
}

} // namespace

AgentToolRun runAgentTool(std::string_view input, const AgentToolSetup& setup) {
    if (input.size() > maximumAgentInputBytes) {
        return refused();
    }
    std::optional<AgentCommandEnvelope> envelope;
    try {
        envelope = AgentCommandEnvelope::parse(input);
    } catch (const std::exception&) {
        return refused();
    }

    std::shared_ptr<TaskStore> store;
    try {
        store = std::make_shared<TaskStore>(LocalStore(setup.dataFolder / "state.json"));
    } catch (const std::exception&) {
        return refused();
    }

    RecommendationEngine recommendations(store);
    AgentCommandService service(*store, recommendations, setup.calendar,
                                ApprovalAuthority::untrustedAgent);
    const AgentResponseEnvelope response = service.execute(*envelope, setup.now);
    try {
        return {encodeResponse(response) + "\n", 0};
    } catch (const std::exception&) {
        return refused();
    }
}

} // namespace kestrelane
