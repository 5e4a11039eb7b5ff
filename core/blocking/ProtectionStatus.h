#pragma once

namespace kestrelane {

// Whether the session engine's website protection is in force. Never stored.
enum class ProtectionStatus { off, active, attentionRequired };

} // namespace kestrelane
