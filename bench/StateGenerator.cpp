/*
 * Builds a repeatable PersistedState for benchmarks from a seed. One Random stream is drawn, in a
 * fixed order, by the groups, the active session, the tasks, the proposals and the audit events,
 * so changing the number or order of draws in any helper changes everything after it. centreOn
 * then rewrites an existing state so that one local day and its week look busy. stateDocumentText
 * and writeStateDocument serialize with the same pretty JSON writer: the first collects the whole
 * text in a string, the second streams chunks into an atomic file that is committed at the end.
 */
#include "bench/StateGenerator.h"

#include "core/model/FocusTask.h"
#include "core/support/Files.h"
#include "core/support/JsonWriter.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace kestrelane::bench {

namespace {

// SplitMix64: small, fast, and the same sequence everywhere (the standard
// library's distributions are not).
class Random {
public:
    // The seed becomes the state directly. Seed 0 still works, because next() adds the increment
    // before mixing.
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        // The state moves by a fixed step on each call, so the output depends only on the seed and
        // on how many draws came before.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // 0 to n - 1; n must not be 0.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        // Inclusive at both ends. For example, between(1, 3) takes below(3), which gives 0 to 2,
        // and so returns 1 to 3.
        return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low + 1)));
    }
    // True for 6 of the 100 outcomes 0 to 99 when percent is 6.
    bool chance(unsigned percent) { return below(100) < percent; }
    // Microsecond steps, like the fractions of a clock reading.
    double seconds(double low, double high) {
        // The span is truncated to whole microseconds, and below(span + 1) lets high itself come
        // out. For example, seconds(600, 7200) returns 600 plus k / 1e6, where k runs from 0 to
        // 6,600,000,000.
        const auto span = static_cast<std::uint64_t>((high - low) * 1e6);
        return low + static_cast<double>(below(span + 1)) / 1e6;
    }

    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& values) {
        // N is known at compile time. An empty array would make below(0) divide by zero.
        return values[below(N)];
    }

    Uuid uuid() {
        Uuid::Bytes bytes;
        // Two draws supply the 16 bytes. Each word is laid out lowest byte first, so bytes[0] is
        // the low byte of high.
        const std::uint64_t high = next();
        const std::uint64_t low = next();
        for (std::size_t i = 0; i < 8; ++i) {
            bytes[i] = static_cast<std::uint8_t>(high >> (8 * i));
            bytes[8 + i] = static_cast<std::uint8_t>(low >> (8 * i));
        }
        bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
        bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
        return Uuid(bytes);
    }

private:
    std::uint64_t state_;
};

// The stretch of time the document covers: three years of use ending in 2026.
constexpr double firstMoment = 700'000'000.0;
// Serves as "now" for the active task, the session and the proposals, and closes the span that
// tasks and events are spread over.
constexpr double lastMoment = 790'000'000.0;
constexpr double day = 86'400.0;

// The UTC day of an instant (days-from-civil inverted, proleptic Gregorian).
LocalDay utcDay(Instant instant) {
    // Division truncates toward zero, and one is subtracted only before the epoch. For example,
    // 700,000,000 / 86,400 gives day 8101.
    const auto unixDays = static_cast<std::int64_t>(instant.unixSeconds() / day) -
                          (instant.unixSeconds() < 0 ? 1 : 0);
    // The days-from-civil arithmetic counts years from March, so the leap day falls last in each
    // year.
    const std::int64_t z = unixDays + 719468;
    // The offset makes the division round down for negative counts instead of toward zero.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t dayOfMonth = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February come at the end of a March-based year, so they belong to the next civil
    // year.
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, dayOfMonth};
}

// `count` days after `from` (both UTC days).
LocalDay daysAfter(const LocalDay& from, std::int64_t count) {
    // Days-from-civil, the inverse of utcDay's arithmetic.
    const std::int64_t year = from.month <= 2 ? from.year - 1 : from.year;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear =
        (153 * (from.month > 2 ? from.month - 3 : from.month + 9) + 2) / 5 + from.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t unixDays = era * 146097 + dayOfEra - 719468 + count;
    // Adding count to the day number and going back through utcDay carries past month and year
    // ends.
    return utcDay(Instant::fromUnixSeconds(static_cast<double>(unixDays) * day));
}

// Mixes plain ASCII words with accented, Greek, Cyrillic, CJK and emoji text, so the writer and
// reader handle multi-byte UTF-8.
constexpr std::array<std::string_view, 64> words{
    "review",  "draft",     "email",   "budget",  "plan",     "call",      "notes",
    "report",  "slides",    "invoice", "fix",     "update",   "design",    "proposal",
    "meeting", "quarterly", "team",    "client",  "roadmap",  "interview", "refactor",
    "tests",   "deploy",    "backup",  "taxes",   "dentist",  "groceries", "book",
    "chapter", "read",      "write",   "prepare", "summary",  "feedback",  "onboarding",
    "release", "café",      "résumé",  "naïve",   "Zürich",   "façade",    "Übersicht",
    "crème",   "São Paulo", "Kraków",  "Σύνοψη",  "Ελλάδα",   "отчёт",     "встреча",
    "Москва",  "会議",      "資料",    "日本語",  "レビュー", "문서",      "검토",
    "📚",       "🚀",         "✅",       "☕",       "—",        "Q3",        "v2.4",
    "2026",
};

// Holds characters that JSON must escape, a double quote and backslashes, along with other
// punctuation.
constexpr std::array<std::string_view, 12> quirks{
    "\"urgent\"", "C:\\Users\\shared",
    "50%",        "a/b test",
    "R&D",        "<draft>",
    "“quoted”",   "it's",
    "#1234",      "@sam",
    "½ day",      "→ next",
};

constexpr std::array<std::string_view, 6> links{
    "https://example.com/docs/plan?id=42",
    "https://intranet.example.org/wiki/Onboarding_(2026)",
    "file:///home/sam/Documents/Budget%202026.ods",
    "mailto:team@example.com",
    "https://example.com/über-uns",
    "https://例え.テスト/資料",
};

// Joins the words with single spaces. Each word is a quirk 6% of the time and an ordinary word
// otherwise. A count of 0 gives an empty string.
std::string phrase(Random& random, std::int64_t wordCount) {
    std::string text;
    for (std::int64_t i = 0; i < wordCount; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += random.chance(6) ? random.pick(quirks) : random.pick(words);
    }
    return text;
}

std::string title(Random& random) {
    // The word count is the product of two draws, 1 to 3 times 1 to 4, so it ranges from 1 to 12
    // (for example 2 × 3 = 6). It is never 0, so text[0] exists.
    std::string text = phrase(random, random.between(1, 3) * random.between(1, 4));
    // Only a lowercase ASCII first byte is raised. Titles that start with a multi-byte character,
    // a digit or a quirk keep their first byte.
    text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    return text;
}

std::string notes(Random& random) {
    // 45% of tasks get no notes.
    if (random.chance(45)) {
        return {};
    }
    std::string text;
    // In 15% of the remaining tasks the notes may run to 5 paragraphs; otherwise they have 1 or 2.
    // The chance is drawn before between().
    const auto paragraphs = random.between(1, random.chance(15) ? 5 : 2);
    for (std::int64_t p = 0; p < paragraphs; ++p) {
        if (p > 0) {
            text += "\n\n";
        }
        const auto sentences = random.between(1, 4);
        for (std::int64_t s = 0; s < sentences; ++s) {
            if (random.chance(15)) {
                // A bullet that opens a paragraph gets no leading newline; later bullets start on
                // a new line.
                text += s == 0 ? "- " : "\n- ";
            } else if (s > 0) {
                text += ' ';
            }
            text += phrase(random, random.between(3, 16));
            // Ending 10% of sentences with a colon and a tab puts tab characters into the text
            // that must be escaped.
            text += random.chance(10) ? ":\t" : ".";
            if (random.chance(8)) {
                text += ' ';
                text += random.pick(links);
            }
        }
    }
    return text;
}

std::vector<DomainGroup> groups(Random& random) {
    // The stock group comes first; the four below follow it, five groups in all.
    std::vector<DomainGroup> result{DomainGroup::socialDistractions()};
    const std::array<std::pair<std::string_view, std::vector<std::string_view>>, 4> extra{{
        {"News",
         {"nytimes.com", "bbc.co.uk", "theguardian.com", "news.ycombinator.com", "lemonde.fr",
          "spiegel.de"}},
        {"Video & Streaming", {"youtube.com", "netflix.com", "twitch.tv", "vimeo.com"}},
        {"Shopping", {"amazon.com", "ebay.com", "etsy.com", "aliexpress.com", "zalando.de"}},
        {"Évasion — 休憩", {"wikipedia.org", "imdb.com", "steampowered.com"}},
    }};
    for (const auto& [name, domains] : extra) {
        DomainGroup group{random.uuid(), std::string(name), {}, !random.chance(30)};
        for (const auto domain : domains) {
            group.rules.push_back({random.uuid(), std::string(domain), !random.chance(15)});
        }
        result.push_back(std::move(group));
    }
    return result;
}

TaskStatus status(Random& random) {
    // The cumulative thresholds give 45% completed, 30% pending, 10% paused and 15% archived.
    const auto roll = random.below(100);
    return roll < 45   ? TaskStatus::completed
           : roll < 75 ? TaskStatus::pending
           : roll < 85 ? TaskStatus::paused
                       : TaskStatus::archived;
}

TaskPriority priority(Random& random) {
    const auto roll = random.below(100);
    // 5% critical, 20% high, 55% normal and 20% low.
    return roll < 5    ? TaskPriority::critical
           : roll < 25 ? TaskPriority::high
           : roll < 80 ? TaskPriority::normal
                       : TaskPriority::low;
}

constexpr std::array<std::int64_t, 14> estimates{0,  5,  10,  15,  25,  30,  45,
                                                 60, 90, 120, 180, 240, 480, 1440};

std::vector<FocusTask> tasks(Random& random, std::size_t count,
                             const std::vector<DomainGroup>& groupList) {
    std::vector<FocusTask> result;
    result.reserve(count);
    // Counts the tasks already planned on each day, so tasks that share a day get positions 0, 1,
    // 2 and so on in creation order.
    std::map<LocalDay, std::int64_t> positions;
    // Each task is created in its own slice of the span, so createdAt rises with the index. With
    // 10,000 tasks each slice is 9,000 seconds. The guard for 0 avoids dividing by zero.
    const double step = (lastMoment - firstMoment) / static_cast<double>(count == 0 ? 1 : count);
    for (std::size_t i = 0; i < count; ++i) {
        FocusTask task;
        task.id = random.uuid();
        task.title = title(random);
        task.notes = notes(random);
        const double created = random.seconds(firstMoment + step * static_cast<double>(i),
                                              firstMoment + step * static_cast<double>(i + 1));
        task.createdAt = Instant(created);
        // The update time is kept at or before lastMoment.
        task.updatedAt = Instant(std::min(lastMoment, created + random.seconds(0, 30 * day)));
        task.priority = priority(random);
        // The last task is the one running now; the rest are in every other state.
        task.status = i + 1 == count ? TaskStatus::active : status(random);
        if (random.chance(75)) {
            const LocalDay planned =
                utcDay(Instant(created + day * static_cast<double>(random.between(0, 14))));
            task.plannedDay = planned;
            task.manualPosition = positions[planned]++;
            if (random.chance(25)) {
                task.scheduledStart = Instant(created + random.seconds(day, 3 * day));
            }
        } else {
            // Unplanned tasks get a position from 0 to 40, and positions may repeat.
            task.manualPosition = random.between(0, 40);
        }
        if (random.chance(65)) {
            task.estimatedMinutes = random.pick(estimates);
        }
        if (random.chance(25)) {
            task.reminder = TaskReminder{!random.chance(20), random.chance(50), random.chance(70)};
        }
        if (random.chance(15)) {
            // groupList holds at least the five groups from groups(), so it is never empty here.
            task.blockingGroupID = groupList[random.below(groupList.size())].id;
        }
        // Pending tasks are never started; archived ones are started half the time.
        const bool started = task.status == TaskStatus::active ||
                             task.status == TaskStatus::paused ||
                             task.status == TaskStatus::completed ||
                             (task.status == TaskStatus::archived && random.chance(50));
        if (started) {
            const double start = created + random.seconds(60, 2 * day);
            task.startedAt = Instant(start);
            task.accumulatedFocusSeconds = random.seconds(30, 4 * 3600);
            if (task.status == TaskStatus::completed) {
                task.completedAt = Instant(start + random.seconds(600, 5 * day));
            }
            if (task.status == TaskStatus::active) {
                // The running segment starts 10 to 3,000 seconds before lastMoment.
                task.activeSegmentStartedAt = Instant(lastMoment - random.seconds(10, 3000));
            }
        }
        if (random.chance(10)) {
            task.skipCount = random.between(1, 6);
            task.lastSkippedAt = Instant(created + random.seconds(3600, 10 * day));
        }
        result.push_back(std::move(task));
    }
    return result;
}

std::vector<PlanningProposal> proposals(Random& random, const std::vector<FocusTask>& taskList) {
    std::vector<PlanningProposal> result;
    if (taskList.empty()) {
        return result;
    }
    const std::size_t count = std::max<std::size_t>(3, taskList.size() / 50);
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const FocusTask& task = taskList[random.below(taskList.size())];
        PlanningProposal proposal;
        proposal.id = random.uuid();
        const auto roll = random.below(100);
        proposal.kind = roll < 60   ? ProposalKind::reschedule
                        : roll < 95 ? ProposalKind::reduceLoad
                                    : ProposalKind::splitTask;
        proposal.taskID = task.id;
        proposal.reason = proposal.kind == ProposalKind::reduceLoad
                              ? "This day holds " + std::to_string(random.between(490, 900)) +
                                    " minutes of estimated work against a capacity of 480."
                              : "Skipped " + std::to_string(random.between(3, 6)) +
                                    " times — move it to a lighter day.";
        proposal.originalPlannedDay = task.plannedDay;
        if (!random.chance(10)) {
            // In 90% of proposals the suggested day is 1 to 7 days after the planned day. An
            // unplanned task counts from lastMoment's UTC day.
            proposal.suggestedPlannedDay = daysAfter(
                task.plannedDay.value_or(utcDay(Instant(lastMoment))), random.between(1, 7));
        }
        const auto decided = random.below(100);
        proposal.status = decided < 50   ? ProposalStatus::pending
                          : decided < 80 ? ProposalStatus::approved
                                         : ProposalStatus::dismissed;
        // Created within the last 90 days before lastMoment.
        proposal.createdAt = Instant(random.seconds(lastMoment - 90 * day, lastMoment));
        result.push_back(std::move(proposal));
    }
    return result;
}

// One kind of audit entry. weight is its share of the draw, and namesTask says whether the event
// refers to a task.
struct ActionKind {
    std::string_view action;
    MutationSource source;
    bool namesTask;
    unsigned weight;
};

// The weights add up to 100, so each weight is a percentage.
constexpr std::array<ActionKind, 16> actions{{
    {"task.create", MutationSource::user, true, 6},
    {"task.create", MutationSource::agent, true, 4},
    {"task.update", MutationSource::user, true, 10},
    {"task.update", MutationSource::agent, true, 5},
    {"task.move", MutationSource::user, true, 10},
    {"task.unschedule", MutationSource::user, true, 3},
    {"task.reorder", MutationSource::user, true, 7},
    {"task.start", MutationSource::app, true, 18},
    {"task.pause", MutationSource::app, true, 10},
    {"task.skip", MutationSource::app, true, 5},
    {"task.complete", MutationSource::app, true, 10},
    {"task.complete", MutationSource::user, true, 4},
    {"task.start.cancel", MutationSource::app, true, 1},
    {"proposals.generate", MutationSource::agent, false, 3},
    {"proposal.approve", MutationSource::user, false, 2},
    {"proposal.dismiss", MutationSource::user, false, 2},
}};

std::vector<TaskAuditEvent> auditEvents(Random& random, std::size_t count,
                                        const std::vector<FocusTask>& taskList) {
    unsigned totalWeight = 0;
    for (const auto& kind : actions) {
        totalWeight += kind.weight;
    }
    std::vector<TaskAuditEvent> result;
    result.reserve(count);
    const double step = (lastMoment - firstMoment) / static_cast<double>(count == 0 ? 1 : count);
    for (std::size_t i = 0; i < count; ++i) {
        auto roll = static_cast<unsigned>(random.below(totalWeight));
        const ActionKind* kind = actions.data();
        // Walks the weights until the roll falls inside one. For example, roll 12 skips 6 (leaving
        // 6), then 4 (leaving 2), and lands on the third entry. The roll is below totalWeight, so
        // the walk stops within the array.
        while (roll >= kind->weight) {
            roll -= kind->weight;
            ++kind;
        }
        TaskAuditEvent event;
        event.id = random.uuid();
        // Events are spaced in slices like tasks, so their timestamps rise with the index.
        event.timestamp = Instant(random.seconds(firstMoment + step * static_cast<double>(i),
                                                 firstMoment + step * static_cast<double>(i + 1)));
        event.source = kind->source;
        event.action = kind->action;
        if (kind->namesTask && !taskList.empty()) {
            event.taskID = taskList[random.below(taskList.size())].id;
        }
        result.push_back(std::move(event));
    }
    return result;
}

} // namespace

PersistedState StateGenerator::generate(Counts counts) const {
    // Each call starts a new stream from seed_, so repeated calls return equal states.
    Random random(seed_);
    PersistedState state;
    state.groups = groups(random);
    // With five groups, below(4) + 1 picks index 1 to 4, one of the added groups and never the
    // stock one.
    const DomainGroup& blocked = state.groups[1 + random.below(state.groups.size() - 1)];
    state.activeSession = BlockSession{
        random.uuid(),
        blocked,
        random.chance(50) ? SessionMode::strict : SessionMode::flexible,
        Instant(lastMoment - random.seconds(60, 3000)),
        Instant(lastMoment + random.seconds(600, 7200)),
        SessionState::active,
    };
    // Tasks come before proposals and events because both pick task IDs from state.tasks.
    state.tasks = tasks(random, counts.tasks, state.groups);
    state.proposals = proposals(random, state.tasks);
    state.auditEvents = auditEvents(random, counts.auditEvents, state.tasks);
    // The revision is set equal to the number of audit events.
    state.revision = static_cast<std::int64_t>(counts.auditEvents);
    return state;
}

void centreOn(PersistedState& state, Instant now, const Calendar& calendar, BusyWeek busy) {
    std::vector<FocusTask>& tasks = state.tasks;
    // Leaves the state unchanged when now has no local day or there are no tasks.
    const std::optional<LocalDay> today = LocalDay::containing(now, calendar);
    if (!today || tasks.empty()) {
        return;
    }
    const auto week = calendar.withFirstWeekday(Calendar::monday).weekInterval(now);
    // Without a week interval, weekStart is now, the span is 0, and every completion lands on now.
    const Instant weekStart = week ? week->start : now;

    std::vector<FocusTask*> completing;
    const std::size_t onTheDay = std::min(busy.tasksOnTheDay, tasks.size());
    std::vector<bool> planned(tasks.size(), false);
    for (std::size_t i = 0; i < onTheDay; ++i) {
        // The tasks are spread evenly through the list, and the indices are distinct because
        // onTheDay is at most tasks.size(). For example, 10,000 tasks and 270 on the day give
        // index 37 for i = 1. A count of 0 skips the loop, so there is no division by zero.
        const std::size_t index = i * tasks.size() / onTheDay;
        FocusTask& task = tasks[index];
        planned[index] = true;
        task.plannedDay = *today;
        task.manualPosition = static_cast<std::int64_t>(i);
        task.scheduledStart.reset();
        // Archived tasks on the day become pending. Tasks already completed count toward the
        // week's completions.
        if (task.status == TaskStatus::archived) {
            task.status = TaskStatus::pending;
        }
        if (task.status == TaskStatus::completed) {
            completing.push_back(&task);
        }
    }
    // The rest of the week's completions: completed tasks from elsewhere in
    // the list, then pending ones when there are too few.
    for (const TaskStatus status : {TaskStatus::completed, TaskStatus::pending}) {
        // The planned flags keep a task from being taken twice. Paused and active tasks are never
        // converted.
        for (std::size_t i = 0; i < tasks.size() && completing.size() < busy.completedInTheWeek;
             ++i) {
            if (!planned[i] && tasks[i].status == status) {
                planned[i] = true;
                tasks[i].status = TaskStatus::completed;
                completing.push_back(&tasks[i]);
            }
        }
    }
    const double span = std::max(0.0, now.secondsSince(weekStart));
    for (std::size_t i = 0; i < completing.size(); ++i) {
        FocusTask& task = *completing[i];
        // Completions sit at the midpoints of equal parts of the span. For example, 2 tasks and a
        // 100-second span give 25 and 75 seconds after weekStart.
        const Instant completed = weekStart.advanced(span * (static_cast<double>(i) + 0.5) /
                                                     static_cast<double>(completing.size()));
        task.completedAt = completed;
        task.activeSegmentStartedAt.reset();
        // A missing start, or one later than the new completion, is moved back by the task's
        // accumulated focus time.
        if (!task.startedAt || completed < *task.startedAt) {
            task.startedAt = completed.advanced(-task.accumulatedFocusSeconds);
        }
    }
}

std::string stateDocumentText(const PersistedState& state) {
    std::string text;
    // The string form holds the entire document in memory at once.
    json::Writer writer(text, json::Writer::Style::pretty);
    write(writer, state);
    writer.finish();
    return text;
}

void writeStateDocument(const PersistedState& state, const std::filesystem::path& path) {
    // Chunks go straight to the atomic writer, and the file is only committed after finish()
    // flushes the last chunk.
    AtomicFileWriter file(path);
    json::Writer writer([&](std::string_view chunk) { file.write(chunk); },
                        json::Writer::Style::pretty);
    write(writer, state);
    writer.finish();
    file.commit();
}

} // namespace kestrelane::bench
