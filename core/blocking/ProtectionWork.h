#pragma once

namespace kestrelane {

// What the session engine is doing about its session's block while the block
// is not known to be in force: writing it (a start, a recovery or a reapply,
// which may wait for administrator approval), or waiting for the other program
// that started the session to write it. Never stored.
enum class ProtectionWork { none, applying, awaitingOtherProgram };

} // namespace kestrelane
