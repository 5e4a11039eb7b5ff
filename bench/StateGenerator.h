#pragma once

#include "core/model/PersistedState.h"
#include "core/support/Calendar.h"
#include "core/support/Instant.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kestrelane::bench {

// Builds large, realistic state documents for benchmarks. The same seed and
// counts give the same document on every machine and every run: the generator
// has its own random source and never asks the system for identifiers or time.
//
// The content looks like years of use: a few blocking groups and a running
// session, tasks whose titles and notes vary in length and mix scripts (Latin
// with accents, Greek, Cyrillic, CJK, emoji) and characters that need escaping,
// every optional task field present on some tasks, proposals of every kind and
// status, and an audit log in time order whose events mostly name a task
// (the proposal events name none).
class StateGenerator {
public:
    struct Counts {
        std::size_t tasks = 0;
        std::size_t auditEvents = 0;
    };

    explicit StateGenerator(std::uint64_t seed) : seed_(seed) {}

    PersistedState generate(Counts counts) const;

private:
    std::uint64_t seed_;
};

// How busy the week around a moment is made (see centreOn).
struct BusyWeek {
    std::size_t tasksOnTheDay = 270;
    std::size_t completedInTheWeek = 2'500;
};

// Moves a generated document's planning to the week of `now`, for measuring
// the planner pages on the day they open on. `tasksOnTheDay` tasks, taken at
// even steps through the list, are planned on the day of `now` in the order
// they are stored, keeping the status they were generated with (archived ones
// become pending). Then `completedInTheWeek` tasks in all, the day's completed
// ones first, are completed between the start of the week (Monday first in
// `calendar`) and `now`, evenly spread. The same document, moment and calendar
// give the same result.
void centreOn(PersistedState& state, Instant now, const Calendar& calendar, BusyWeek busy = {});

// The document as the local store writes it: pretty-printed, keys sorted.
std::string stateDocumentText(const PersistedState& state);

// Writes the document to `path` atomically (temporary file, flush, rename).
void writeStateDocument(const PersistedState& state, const std::filesystem::path& path);

} // namespace kestrelane::bench
