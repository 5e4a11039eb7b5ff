#pragma once

namespace kestrelane {

// Who runs the agent command service. Only the app's own user interface may
// apply or discard recommendations, and only the program that builds the
// service chooses this: nothing an agent sends can raise it.
enum class ApprovalAuthority { untrustedAgent, trustedUserInterface };

} // namespace kestrelane
