#include "app/DomainEditorPage.h"

#include "core/blocking/DomainRules.h"
#include "qtsupport/QText.h"

namespace kestrelane {

DomainRow domainRow(const DomainRule& rule) {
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
    return {rule,
            shown == domain ? domain : shown + QStringLiteral(" (") + domain + QStringLiteral(")"),
            shown, QStringLiteral("Remove ") + shown};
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
    page.rows.reserve(group.rules.size());
    for (const DomainRule& rule : group.rules) {
        page.rows.push_back(domainRow(rule));
    }
    page.input = qtext(input);
    page.addEnabled = canAddDomain(locked, page.input);
    return page;
}

} // namespace kestrelane
