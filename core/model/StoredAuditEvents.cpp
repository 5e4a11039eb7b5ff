#include "core/model/StoredAuditEvents.h"

#include <stdexcept>

namespace kestrelane {

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

StoredAuditEvents StoredAuditEvents::ofArray(std::shared_ptr<const void> owner,
                                             std::string_view arrayText) {
    while (!arrayText.empty() && isWhiteSpace(arrayText.back())) {
        arrayText.remove_suffix(1);
    }
    if (arrayText.size() < 2 || arrayText.front() != '[' || arrayText.back() != ']') {
        throw std::logic_error("Stored audit events are the text of an array");
    }
    std::string_view elements = arrayText.substr(1, arrayText.size() - 2);
    while (!elements.empty() && isWhiteSpace(elements.front())) {
        elements.remove_prefix(1);
    }
    while (!elements.empty() && isWhiteSpace(elements.back())) {
        elements.remove_suffix(1);
    }
    StoredAuditEvents stored;
    if (!elements.empty()) {
        stored.owner_ = std::move(owner);
        stored.elements_ = elements;
    }
    return stored;
}

} // namespace kestrelane
