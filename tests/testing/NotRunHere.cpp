#include "tests/testing/NotRunHere.h"

namespace kestrelane::testing {

namespace {

std::string_view causeText(NotRunCause cause) {
    switch (cause) {
    case NotRunCause::rootNeeded:
        return "root needed";
    case NotRunCause::noMountNamespaces:
        return "no mount namespaces";
    case NotRunCause::noDisplay:
        return "no display";
    case NotRunCause::toolMissing:
        return "tool missing";
    case NotRunCause::notOnThisSystem:
        return "not on this system";
    }
    return "unknown";
}

} // namespace

std::string notRunHere(NotRunCause cause, std::string_view detail) {
    std::string text = "[not run here: ";
    text += causeText(cause);
    text += "] ";
    text += detail;
    return text;
}

} // namespace kestrelane::testing
