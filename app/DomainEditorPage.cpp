#include "app/DomainEditorPage.h"

#include "core/blocking/DomainRules.h"
#include "core/support/Text.h"
#include "qtsupport/QText.h"

#include <QStringList>
#include <unordered_set>

namespace kestrelane {

namespace {

// How much of a stored text a row shows: more than any domain name holds.
constexpr std::size_t shownTextLimit = 300;

// What a stored rule reads as: the normalised domain the block holds for it,
// or why it blocks nothing.
struct Reading {
    std::optional<std::string> blocked;
    std::string refusal;
};

Reading readingOf(const DomainRule& rule) {
    try {
        return {DomainRules::normalize(rule.domain), {}};
    } catch (const DomainRuleError& error) {
        return {std::nullopt, error.message()};
    }
}

// A normalised domain as the list names it: in its own letters with the
// ASCII form after them, where they differ.
QString listedName(const QString& shown, const std::string& blocked) {
    const QString domain = qtext(blocked);
    return shown == domain ? domain : shown + QStringLiteral(" (") + domain + QStringLiteral(")");
}

// A stored text on one line, as it is stored.
QString storedText(const DomainRule& rule) {
    return qtext(shownExcerpt(rule.domain, shownTextLimit));
}

// The key of the row of a rule that left the group: its id with every bit
// turned, which the row of no rule has (ids are random).
Uuid removedKey(const Uuid& id) {
    Uuid::Bytes bytes = id.bytes();
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(~byte);
    }
    return Uuid(bytes);
}

} // namespace

std::vector<DomainRow> domainRows(const DomainGroup& group, const SessionEngineState& sessions) {
    std::vector<Reading> readings;
    readings.reserve(group.rules.size());
    // Each domain the group's rules name, and those they block now.
    std::unordered_set<std::string> named;
    std::unordered_set<std::string> enabled;
    for (const DomainRule& rule : group.rules) {
        Reading reading = readingOf(rule);
        if (reading.blocked) {
            named.insert(*reading.blocked);
            if (rule.isEnabled) {
                enabled.insert(*reading.blocked);
            }
        }
        readings.push_back(std::move(reading));
    }

    // The running session's block, of its own copy of the group.
    const std::optional<BlockSession>& session = sessions.activeSession;
    const bool running = session && session->group.id == group.id;
    std::vector<std::pair<const DomainRule*, std::string>> blocking;
    std::unordered_set<std::string> block;
    if (running) {
        for (const DomainRule& rule : session->group.rules) {
            if (!rule.isEnabled) {
                continue;
            }
            // A stored text that blocks nothing is in no block.
            if (std::optional<std::string> blocked = readingOf(rule).blocked) {
                if (block.insert(*blocked).second) {
                    blocking.emplace_back(&rule, std::move(*blocked));
                }
            }
        }
    }
    // Only a block in force blocks; one being written, or missing, holds
    // the domain for the session all the same.
    const QString untilTheSessionEnds =
        sessions.protection() == SessionProtection::inForce
            ? QStringLiteral("still blocked until this session ends")
            : QStringLiteral("in this session\u2019s block until it ends");

    std::vector<DomainRow> rows;
    rows.reserve(group.rules.size() + blocking.size());
    std::unordered_set<std::string> above;
    for (std::size_t i = 0; i < group.rules.size(); ++i) {
        const DomainRule& rule = group.rules[i];
        const Reading& reading = readings[i];
        DomainRow row{rule.id, rule, {}, {}, {}, false};
        QStringList note;
        if (!reading.blocked) {
            row.text = storedText(rule);
            row.removeName = QStringLiteral("Remove ") + row.text;
            note << QStringLiteral("not blocked: ") + qtext(reading.refusal);
        } else {
            // The row names what the block holds for the rule: its domain
            // normalised, where it was stored so; else the stored text, and
            // what it reads as ("www.www.example.com" kept by an earlier
            // version, "EXAMPLE.com." edited by hand).
            const std::string& blocked = *reading.blocked;
            const QString shown = qtext(DomainRules::shownName(blocked));
            if (rule.domain == blocked) {
                row.text = listedName(shown, blocked);
                row.removeName = QStringLiteral("Remove ") + shown;
            } else {
                row.text = storedText(rule);
                row.removeName = QStringLiteral("Remove ") + row.text;
                note << QStringLiteral("read as ") + listedName(shown, blocked);
            }
            if (!above.insert(blocked).second) {
                note << QStringLiteral("the same site as a rule above");
            }
            if (running) {
                if (rule.isEnabled && !block.contains(blocked)) {
                    note << QStringLiteral("blocked from the next session on");
                } else if (!rule.isEnabled && block.contains(blocked) &&
                           !enabled.contains(blocked)) {
                    note << untilTheSessionEnds;
                }
            }
        }
        row.note = note.join(QStringLiteral("; "));
        rows.push_back(std::move(row));
    }
    // The domains removed from the group that the session still blocks.
    for (const auto& [rule, blocked] : blocking) {
        if (named.contains(blocked)) {
            continue;
        }
        rows.push_back({removedKey(rule->id), *rule,
                        listedName(qtext(DomainRules::shownName(blocked)), blocked),
                        QStringLiteral("removed; ") + untilTheSessionEnds, QString(), true});
    }
    return rows;
}

bool canAddDomain(bool locked, const QString& input) {
    return !locked && !input.isEmpty();
}

QString blockedCaption(const DomainGroup& group, const SessionEngineState& sessions) {
    const SessionProtection protection =
        sessions.activeSession && sessions.activeSession->group.id == group.id
            ? sessions.protection()
            : SessionProtection::noSession;
    switch (protection) {
    case SessionProtection::inForce:
        return QStringLiteral("Blocked on this computer");
    case SessionProtection::applying:
    case SessionProtection::awaitingOtherProgram:
        return QStringLiteral("Not blocked yet: protection is being applied");
    case SessionProtection::notInForce:
        return QStringLiteral("Not blocked: protection needs attention");
    case SessionProtection::noSession:
        break;
    }
    return QStringLiteral("Blocked on this computer during a session");
}

DomainEditorPage domainEditorPage(const DomainGroup& group, const std::string& input, bool locked,
                                  const SessionEngineState& sessions) {
    return domainEditorPage(
        group, input, locked, sessions,
        std::make_shared<const std::vector<DomainRow>>(domainRows(group, sessions)));
}

DomainEditorPage domainEditorPage(const DomainGroup& group, const std::string& input, bool locked,
                                  const SessionEngineState& sessions,
                                  std::shared_ptr<const std::vector<DomainRow>> rows) {
    DomainEditorPage page;
    page.groupName = qtext(group.name);
    page.caption = blockedCaption(group, sessions);
    page.rows = std::move(rows);
    page.input = qtext(input);
    page.addEnabled = canAddDomain(locked, page.input);
    return page;
}

} // namespace kestrelane
