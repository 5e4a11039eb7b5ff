#pragma once

#include "app/SessionEngineState.h"
#include "core/model/DomainGroup.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelane {

class Uuid;

// One row of the domain editor: a rule of the selected group with its
// switch and remove button, or a domain that the running session still
// blocks although its rule left the group.
struct DomainRow {
    // What the list knows the row by: the rule's id; for a rule that left
    // the group, another made from it, so that the rule's own row goes (and
    // the focus on it moves on) when it is removed.
    Uuid key;
    DomainRule rule;
    // The rule on one line. The name the block holds: an internationalised
    // domain in its own letters, then the ASCII form that is stored and
    // blocked ("münchen.de (xn--mnchen-3ya.de)"); one whose scripts are
    // mixed, and any other, in ASCII. A stored text that reads otherwise
    // (kept by an earlier version, or edited by hand) as it is stored, its
    // control characters written out ("bank.com\x0A127.0.0.1 x").
    QString text;
    // Beside it, when there is something to say: why it reads otherwise
    // ("read as example.com", "not blocked: Enter a domain name, not an IP
    // address."), that a rule above names the same site, and what the
    // running session does with it ("blocked from the next session on",
    // "still blocked until this session ends"); parts joined by "; ".
    QString note;
    // "Remove münchen.de".
    QString removeName;
    // The rule left the group and only the running session's block holds
    // its domain: it has no switch and no remove button.
    bool removed = false;

    bool operator==(const DomainRow&) const = default;
};

// The rows of `group`: one per rule, in stored order, then one per domain
// that the running session of the group blocks while no rule of the group
// names it any more (removed since it started). A running session blocks
// the domains of the enabled rules of its own copy of its group, taken when
// it started, which later edits of the group leave alone. While a session of the
// group runs, an enabled rule its block does not hold (added or switched on
// since) says that it is blocked from the next session on, and a rule
// switched off whose domain its block holds, that it is still blocked until
// the session ends.
std::vector<DomainRow> domainRows(const DomainGroup& group, const SessionEngineState& sessions);

// What the domain editor shows of the selected group.
struct DomainEditorPage {
    QString groupName;
    // Under the name: "Blocked on this computer" only while a session of
    // this group runs with its block in force; what stands in the way while
    // its block is not; else when the domains are blocked.
    QString caption;
    // domainRows(), shared while they stay the same (a group may hold tens
    // of thousands of rules, and a key typed in the field changes none).
    std::shared_ptr<const std::vector<DomainRow>> rows;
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
// The same with the group's rows already worked out (domainRows()).
DomainEditorPage domainEditorPage(const DomainGroup& group, const std::string& input, bool locked,
                                  const SessionEngineState& sessions,
                                  std::shared_ptr<const std::vector<DomainRow>> rows);

} // namespace kestrelane
