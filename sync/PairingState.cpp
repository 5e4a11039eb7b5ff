/*
 * Maps each PairingState case to its case name and back through one constant table; a name that
 * matches no case parses as none.
 */
#include "sync/PairingState.h"

#include "sync/EnumNames.h"

namespace kestrelane {

namespace {

// These names must stay the same as EnumTexts<PairingState> in the header, which lists the same
// five texts.
constexpr EnumNames<PairingState, 5> names{{{
    {PairingState::paired, "paired"},
    {PairingState::waitingForICloud, "waitingForICloud"},
    {PairingState::offline, "offline"},
    {PairingState::schemaUnsupported, "schemaUnsupported"},
    {PairingState::permissionDenied, "permissionDenied"},
}}};

} // namespace

std::string_view text(PairingState state) {
    return names.text(state);
}

std::optional<PairingState> parsePairingState(std::string_view text) {
    return names.parse(text);
}

} // namespace kestrelane
