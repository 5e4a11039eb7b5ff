#include "app/DomainEditorPage.h"

#include "core/blocking/DomainRules.h"
#include "qtsupport/QText.h"

namespace kestrelane {

std::optional<RunningBlock> runningBlock(const DomainGroup& group,
                                         const SessionEngineState& sessions) {
    const std::optional<BlockSession>& session = sessions.activeSession;
    if (!session || session->group.id != group.id) {
        return std::nullopt;
    }
    RunningBlock block;
    for (const DomainRule& rule : session->group.rules) {
        if (!rule.isEnabled) {
            continue;
        }
        try {
            block.insert(DomainRules::normalize(rule.domain));
        } catch (const DomainRuleError&) {
            // A stored text that blocks nothing is in no block.
        }
    }
    return block;
}

DomainRow domainRow(const DomainRule& rule, const std::optional<RunningBlock>& running) {
    // The row names what the block holds for the rule: its domain normalised,
    // which differs from the stored one only where an earlier version kept it
    // otherwise ("www.example.com" for "www.www.example.com").
    std::string blocked;
    try {
        blocked = DomainRules::normalize(rule.domain);
    } catch (const DomainRuleError& error) {
        const QString stored = qtext(rule.domain);
        return {rule, stored + QStringLiteral(" — not blocked: ") + qtext(error.message()), stored,
                QStringLiteral("Remove ") + stored};
    }
    const QString shown = qtext(DomainRules::shownName(blocked));
    const QString domain = qtext(blocked);
    QString text =
        shown == domain ? domain : shown + QStringLiteral(" (") + domain + QStringLiteral(")");
    if (running && rule.isEnabled && !running->contains(blocked)) {
        text += QStringLiteral(" — blocked from the next session on");
    }
    return {rule, std::move(text), shown, QStringLiteral("Remove ") + shown};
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
    DomainEditorPage page;
    page.groupName = qtext(group.name);
    page.caption = blockedCaption(group, sessions);
    const std::optional<RunningBlock> running = runningBlock(group, sessions);
    page.rows.reserve(group.rules.size());
    for (const DomainRule& rule : group.rules) {
        page.rows.push_back(domainRow(rule, running));
    }
    page.input = qtext(input);
    page.addEnabled = canAddDomain(locked, page.input);
    return page;
}

} // namespace kestrelane
