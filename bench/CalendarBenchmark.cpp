// The calendar on the paths every review and daily queue takes per task: the
// day of an instant and the start of a day, from the system's zone rules, and
// a weekly review of a large task list.

#include "bench/StateGenerator.h"
#include "core/planning/RecommendationEngine.h"
#include "core/support/Calendar.h"
#include "core/support/TimeZone.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace kestrelane::bench {
namespace {

Calendar berlin() {
    return Calendar::fixed("Europe/Berlin", Calendar::monday);
}

// Instants spread over ten years from the first of January of `year`.
std::vector<Instant> instantsFrom(std::int64_t year) {
    const Instant start = *Calendar::gregorianUTC().startOfDay({year, 1, 1});
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> within(0, 10 * 365.25 * 86400);
    std::vector<Instant> instants(4096);
    for (Instant& instant : instants) {
        instant = start.advanced(within(random));
    }
    return instants;
}

void dayOfInstants(benchmark::State& state, const std::vector<Instant>& instants) {
    const Calendar calendar = berlin();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.day(instants[i++ % instants.size()]));
    }
}

// Instants within the changes a zone file lists (up to 2037).
void DayOfInstant(benchmark::State& state) {
    dayOfInstants(state, instantsFrom(2020));
}

// Instants past them, where the file's rule computes each year's changes.
void DayOfInstantUnderTheRule(benchmark::State& state) {
    dayOfInstants(state, instantsFrom(2040));
}

void StartOfDay(benchmark::State& state) {
    const Calendar calendar = berlin();
    std::int64_t day = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.startOfDay({2026, 1, 1 + day++ % 3650}));
    }
}

void LoadZone(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(TimeZone::named("Europe/Berlin"));
    }
}

void CurrentCalendar(benchmark::State& state) {
    const EnvironmentLookup environment = [](std::string_view name) -> std::optional<std::string> {
        if (name == "TZ") {
            return "Europe/Berlin";
        }
        if (name == "LANG") {
            return "de_DE.UTF-8";
        }
        return std::nullopt;
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(Calendar::current(environment));
    }
}

void WeeklyReviewOf10000Tasks(benchmark::State& state) {
    const PersistedState document = StateGenerator(2026).generate({10'000, 0});
    const Calendar calendar = berlin();
    const Instant inWeek = *calendar.instant({2026, 3, 4}, 12, 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RecommendationEngine::review(inWeek, document.tasks, calendar));
    }
}

BENCHMARK(DayOfInstant);
BENCHMARK(DayOfInstantUnderTheRule);
BENCHMARK(StartOfDay);
BENCHMARK(LoadZone);
BENCHMARK(CurrentCalendar);
BENCHMARK(WeeklyReviewOf10000Tasks)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kestrelane::bench

BENCHMARK_MAIN();
