#pragma once

#include "app/SessionEngineState.h"
#include "core/model/DomainGroup.h"

#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrelane {

class Uuid;

// One rule of the domain editor: its switch's text, the row's name and its
// remove button's name.
struct DomainRow {
    DomainRule rule;
    // The name the block holds: an internationalised domain in its own
    // letters, then the ASCII form that is stored and blocked: "münchen.de
    // (xn--mnchen-3ya.de)"; one whose scripts are mixed, and any other, in
    // ASCII. A stored text that blocks nothing says why: "127.1 — not
    // blocked: Enter a domain name, not an IP address."
    QString text;
    // The domain as shown to the user ("münchen.de").
    QString name;
    // "Remove münchen.de".
    QString removeName;

    bool operator==(const DomainRow&) const = default;
};

// The domains a running session blocks: those of the enabled rules of its
// own copy of its group, taken when it started, which later edits of the
// group leave alone.
using RunningBlock = std::set<std::string>;

// The block of the running session of `group`; none while no session of the
// group runs.
std::optional<RunningBlock> runningBlock(const DomainGroup& group,
                                         const SessionEngineState& sessions);

// The row of `rule`. While a session of its group runs, an enabled rule
// whose domain that session's block does not hold (added or switched on
// since it started) says that it is blocked from the next session on.
DomainRow domainRow(const DomainRule& rule, const std::optional<RunningBlock>& running = {});

// What the domain editor shows of the selected group.
struct DomainEditorPage {
    QString groupName;
    // Under the name: "Blocked on this computer" only while a session of
    // this group runs with its block in force; what stands in the way while
    // its block is not; else when the domains are blocked.
    QString caption;
    // One per rule, in stored order; a rule the running session's block does
    // not hold says so (domainRow).
    std::vector<DomainRow> rows;
    // The typed domain.
    QString input;
    // Whether "Add" (and Return in the field) adds: any typed text, blanks
    // included, while not locked.
    bool addEnabled = false;

    bool operator==(const DomainEditorPage&) const = default;
};

// Whether "Add" can be pressed with `input` typed.
bool canAddDomain(bool locked, const QString& input);

// The caption under the group's name, for the session engine's values.
QString blockedCaption(const DomainGroup& group, const SessionEngineState& sessions);

DomainEditorPage domainEditorPage(const DomainGroup& group, const std::string& input, bool locked,
                                  const SessionEngineState& sessions);

} // namespace kestrelane
