#include "app/DomainEditorPage.h"

#include "app/PageText.h"
#include "core/blocking/DomainRules.h"

namespace kestrelane {

DomainRow domainRow(const DomainRule& rule) {
    const QString shown = pageText(DomainRules::shownName(rule.domain));
    const QString domain = pageText(rule.domain);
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
