#pragma once

#include "core/support/JsonFwd.h"
#include "core/support/Uuid.h"

#include <string>

namespace kestrelane {

// One blocked domain: a bare lower-case host name without "www." as domain
// normalisation produces it (the record itself does not check it).
struct DomainRule {
    Uuid id = Uuid::random();
    std::string domain;
    bool isEnabled = true;

    bool operator==(const DomainRule&) const = default;

    static DomainRule fromJSON(json::Cursor& value);
};

void write(json::Writer& w, const DomainRule& rule);

} // namespace kestrelane
