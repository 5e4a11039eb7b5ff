/*
 * Cursor store for tests that keeps every saved cursor in order. Loading returns the last one
 * saved, or none before any save.
 */
#pragma once

#include "sync/CloudCursorStoring.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrelane::testing {

// Remembers every cursor it is handed.
class RecordingCursorStore : public CloudCursorStoring {
public:
    std::optional<std::string> load() override {
        // A saved empty cursor is returned as empty too, so saving nullopt resets what load gives.
        return saves.empty() ? std::nullopt : saves.back();
    }
    void save(const std::optional<std::string>& cursor) override { saves.push_back(cursor); }

    std::vector<std::optional<std::string>> saves;
};

} // namespace kestrelane::testing
