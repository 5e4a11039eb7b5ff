#pragma once

#include "core/model/DomainGroup.h"
#include "core/support/EnumText.h"
#include "core/support/Instant.h"
#include "core/support/JsonFwd.h"

namespace kestrelane {

// Flexible sessions may end early; strict ones run until their end.
enum class SessionMode { flexible, strict };

template <>
struct EnumTexts<SessionMode> {
    static constexpr std::array<std::string_view, 2> texts{"flexible", "strict"};
};

enum class SessionState { active, completed, attentionRequired };

template <>
struct EnumTexts<SessionState> {
    static constexpr std::array<std::string_view, 3> texts{"active", "completed",
                                                           "attentionRequired"};
};

// One blocking session with a full copy of its group as it was at the start.
struct BlockSession {
    Uuid id = Uuid::random();
    DomainGroup group;
    SessionMode mode = SessionMode::flexible;
    Instant startedAt;
    Instant endsAt;
    SessionState state = SessionState::active;

    bool operator==(const BlockSession&) const = default;

    static BlockSession fromJSON(json::Cursor& value);
};

void write(json::Writer& w, const BlockSession& session);

} // namespace kestrelane
