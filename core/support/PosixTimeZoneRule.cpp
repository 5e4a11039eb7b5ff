#include "core/support/PosixTimeZoneRule.h"

#include "core/support/CivilDate.h"

#include <algorithm>

namespace kestrelane {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

// About three billion years either side of 1970: the years around an instant
// are computed only within this, far inside what 64-bit seconds can count. A
// zone file may list a change that far away; no calendar asks about it.
constexpr std::int64_t maxAbsRuleSeconds = 100'000'000'000'000'000;

bool ruleApplies(std::int64_t unixSeconds) {
    return unixSeconds >= -maxAbsRuleSeconds && unixSeconds <= maxAbsRuleSeconds;
}

std::int64_t yearOf(std::int64_t unixSeconds) {
    return civilFromDays(floorDivide(unixSeconds, secondsPerDay)).year;
}

bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the rule's text from left to right; every reader returns none and
// leaves the position undefined when the text does not match.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }
    bool accept(char c) {
        if (!atEnd() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }
    bool nextIs(char c) const { return !atEnd() && text_[position_] == c; }

    // "CET" (three letters or more) or "<+0530>" (three or more letters,
    // digits and signs between angle brackets).
    bool name() {
        std::size_t length = 0;
        if (accept('<')) {
            while (!atEnd() && (isAlpha(text_[position_]) || isDigit(text_[position_]) ||
                                text_[position_] == '+' || text_[position_] == '-')) {
                ++position_;
                ++length;
            }
            return length >= 3 && accept('>');
        }
        while (!atEnd() && isAlpha(text_[position_])) {
            ++position_;
            ++length;
        }
        return length >= 3;
    }

    // An unsigned decimal of at most `maxDigits` digits.
    std::optional<int> number(int maxDigits) {
        int value = 0;
        int digits = 0;
        while (!atEnd() && isDigit(text_[position_]) && digits < maxDigits) {
            value = value * 10 + (text_[position_] - '0');
            ++position_;
            ++digits;
        }
        if (digits == 0 || (!atEnd() && isDigit(text_[position_]))) {
            return std::nullopt;
        }
        return value;
    }

    // [+|-]hh[:mm[:ss]] in seconds, hours at most `maxHours`.
    std::optional<std::int32_t> duration(int maxHours) {
        int sign = 1;
        if (accept('-')) {
            sign = -1;
        } else {
            accept('+');
        }
        const auto hours = number(3);
        if (!hours || *hours > maxHours) {
            return std::nullopt;
        }
        int minutes = 0;
        int seconds = 0;
        if (accept(':')) {
            const auto m = number(2);
            if (!m || *m > 59) {
                return std::nullopt;
            }
            minutes = *m;
            if (accept(':')) {
                const auto s = number(2);
                if (!s || *s > 59) {
                    return std::nullopt;
                }
                seconds = *s;
            }
        }
        return sign * (*hours * 3600 + minutes * 60 + seconds);
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

std::optional<PosixTimeZoneRule> PosixTimeZoneRule::parse(std::string_view text) {
    Cursor cursor(text);
    PosixTimeZoneRule rule;
    if (!cursor.name()) {
        return std::nullopt;
    }
    // Offsets are hours west of UTC, at most 24:59:59.
    const auto standard = cursor.duration(24);
    if (!standard) {
        return std::nullopt;
    }
    rule.standardOffset_ = -*standard;
    rule.daylightOffset_ = rule.standardOffset_;
    if (cursor.atEnd()) {
        return rule;
    }
    if (!cursor.name()) {
        return std::nullopt;
    }
    rule.daylightOffset_ = rule.standardOffset_ + 3600;
    if (!cursor.atEnd() && !cursor.nextIs(',')) {
        const auto daylight = cursor.duration(24);
        if (!daylight) {
            return std::nullopt;
        }
        rule.daylightOffset_ = -*daylight;
    }
    Dates dates{.start = {.day = 0, .week = 2, .month = 3},
                .end = {.day = 0, .week = 1, .month = 11}};
    if (!cursor.atEnd()) {
        const auto date = [&cursor](DateRule& out) {
            if (!cursor.accept(',')) {
                return false;
            }
            std::optional<int> value;
            if (cursor.accept('J')) {
                out.kind = DateRule::Kind::julianSkippingLeapDay;
                value = cursor.number(3);
                if (!value || *value < 1 || *value > 365) {
                    return false;
                }
                out.day = *value;
            } else if (cursor.accept('M')) {
                out.kind = DateRule::Kind::monthWeekDay;
                const auto month = cursor.number(2);
                const auto week = month && cursor.accept('.') ? cursor.number(1) : std::nullopt;
                const auto day = week && cursor.accept('.') ? cursor.number(1) : std::nullopt;
                if (!day || *month < 1 || *month > 12 || *week < 1 || *week > 5 || *day > 6) {
                    return false;
                }
                out.month = *month;
                out.week = *week;
                out.day = *day;
            } else {
                out.kind = DateRule::Kind::zeroBasedDay;
                value = cursor.number(3);
                if (!value || *value > 365) {
                    return false;
                }
                out.day = *value;
            }
            if (cursor.accept('/')) {
                // Zone files may place the change anywhere within a week either side.
                const auto time = cursor.duration(167);
                if (!time) {
                    return false;
                }
                out.time = *time;
            }
            return true;
        };
        if (!date(dates.start) || !date(dates.end) || !cursor.atEnd()) {
            return std::nullopt;
        }
    }
    rule.dates_ = dates;
    return rule;
}

std::int64_t PosixTimeZoneRule::DateRule::localSecondsIn(std::int64_t year) const {
    std::int64_t days = 0;
    switch (kind) {
    case Kind::julianSkippingLeapDay:
        days = daysFromCivil(year, 1, 1) + day - 1 + (isLeapYear(year) && day >= 60 ? 1 : 0);
        break;
    case Kind::zeroBasedDay:
        days = daysFromCivil(year, 1, 1) + day;
        break;
    case Kind::monthWeekDay: {
        const std::int64_t first = daysFromCivil(year, month, 1);
        days = first + (day - weekdayFromDays(first) + 7) % 7 + (week - 1) * 7;
        // Week 5 means the last such weekday of the month.
        while (days >= first + daysInMonth(year, month)) {
            days -= 7;
        }
        break;
    }
    }
    return days * secondsPerDay + time;
}

PosixTimeZoneRule::Changes PosixTimeZoneRule::changesAround(std::int64_t year) const {
    struct Event {
        std::int64_t at;
        std::int64_t year;
        bool startsDaylightSaving;
    };
    // Two events a year, two years either side. Every element is filled and
    // the whole array sorted, so the compiler sees the bound too.
    constexpr std::int64_t yearsEitherSide = 2;
    std::array<Event, 2 * (2 * yearsEitherSide + 1)> events{};
    for (std::size_t i = 0; i < events.size(); i += 2) {
        const std::int64_t y = year - yearsEitherSide + static_cast<std::int64_t>(i / 2);
        events[i] = {dates_->start.localSecondsIn(y) - standardOffset_, y, true};
        events[i + 1] = {dates_->end.localSecondsIn(y) - daylightOffset_, y, false};
    }
    // At equal instants the later year's event wins, so a zone on daylight
    // saving all year (end of one year = start of the next) stays on it; in
    // one year the end wins, so daylight saving that ends as it starts never
    // begins (as the C library takes both).
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.at != b.at) {
            return a.at < b.at;
        }
        return a.year != b.year ? a.year < b.year : a.startsDaylightSaving > b.startsDaylightSaving;
    });
    // The last events may coincide with one of the year after, which is not
    // computed: whichever wins there is unknown, so every event at the last
    // instant is left out (not only the last one: a change and its undoing at
    // one instant would otherwise leave the change alone), and every change
    // reported is a real one.
    std::size_t settled = events.size();
    while (settled > 0 && events[settled - 1].at == events.back().at) {
        --settled;
    }
    Changes changes;
    for (std::size_t i = 0; i < settled; ++i) {
        const Change change{events[i].at,
                            events[i].startsDaylightSaving ? daylightOffset_ : standardOffset_};
        if (changes.size > 0 && changes.items[changes.size - 1].at == change.at) {
            --changes.size; // the later event at the same instant wins
        }
        if (changes.size == 0 || changes.items[changes.size - 1].offset != change.offset) {
            changes.items[changes.size++] = change;
        }
    }
    return changes;
}

std::int32_t PosixTimeZoneRule::offsetAt(std::int64_t unixSeconds) const {
    if (!dates_ || !ruleApplies(unixSeconds)) {
        return standardOffset_;
    }
    const Changes changes = changesAround(yearOf(unixSeconds));
    // Two years of changes lie before any instant of the year asked about.
    std::int32_t offset = changes.size > 0 ? changes.items[0].offset : standardOffset_;
    for (std::size_t i = 0; i < changes.size && changes.items[i].at <= unixSeconds; ++i) {
        offset = changes.items[i].offset;
    }
    return offset;
}

std::optional<std::int64_t> PosixTimeZoneRule::nextTransitionAfter(std::int64_t unixSeconds) const {
    if (!dates_ || !ruleApplies(unixSeconds)) {
        return std::nullopt;
    }
    const Changes changes = changesAround(yearOf(unixSeconds));
    for (std::size_t i = 0; i < changes.size; ++i) {
        if (changes.items[i].at > unixSeconds) {
            return changes.items[i].at;
        }
    }
    return std::nullopt;
}

} // namespace kestrelane
