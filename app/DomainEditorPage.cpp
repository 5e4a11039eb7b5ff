#include "app/DomainEditorPage.h"

#include "app/PageText.h"
#include "core/blocking/DomainRules.h"

namespace kestrelane {

DomainRow domainRow(const DomainRule& rule) {
    // The row names what the block holds for the rule: its domain normalised,
    // which differs from the stored one only where an earlier version kept it
    // otherwise ("www.example.com" for "www.www.example.com").
    std::string blocked;
    try {
        blocked = DomainRules::normalize(rule.domain);
    } catch (const DomainRuleError& error) {
        const QString stored = pageText(rule.domain);
        return {rule, stored + QStringLiteral(" — not blocked: ") + pageText(error.message()),
                stored, QStringLiteral("Remove ") + stored};
    }
    const QString shown = pageText(DomainRules::shownName(blocked));
    const QString domain = pageText(blocked);
    return {rule,
            shown == domain ? domain : shown + QStringLiteral(" (") + domain + QStringLiteral(")"),
            shown, QStringLiteral("Remove ") + shown};
}

bool canAddDomain(bool locked, const QString& input) {
    return !locked && !input.isEmpty();
}

DomainEditorPage domainEditorPage(const DomainGroup& group, const std::string& input, bool locked) {
    DomainEditorPage page;
    page.groupName = pageText(group.name);
    page.rows.reserve(group.rules.size());
    for (const DomainRule& rule : group.rules) {
        page.rows.push_back(domainRow(rule));
    }
    page.input = pageText(input);
    page.addEnabled = canAddDomain(locked, page.input);
    return page;
}

} // namespace kestrelane
