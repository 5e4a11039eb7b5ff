#pragma once

#include "core/support/Environment.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// The operating system's time-zone database, kept current by the tzdata package.
inline constexpr std::string_view systemZoneInfoFolder = "/usr/share/zoneinfo";

// The rules of one time zone as the operating system has them today: read
// from its compiled zone files (the TZif format of RFC 8536, including the
// rule for the years after the file's last listed change) or from a TZ rule
// text. Loaded once; copies share the immutable rules, so a value is cheap to
// copy and safe to share between threads. Leap seconds are not applied:
// instants count POSIX seconds, as everywhere else in the program.
class TimeZone {
public:
    // Coordinated Universal Time, built in: needs no file.
    static TimeZone utc();

    // A zone of the database in `folder` by name ("Europe/Berlin", "UTC");
    // none when the name is not a zone there (or not a plain relative name).
    static std::optional<TimeZone>
    named(std::string_view name,
          const std::filesystem::path& folder = std::filesystem::path(systemZoneInfoFolder));

    // The zone the C library takes from the environment: TZ unset is
    // /etc/localtime; TZ empty is UTC; otherwise TZ (a leading ':' dropped)
    // names a zone file (relative to TZDIR, else the system folder) or, when
    // there is no such file, is a POSIX rule ("CET-1CEST,M3.5.0,M10.5.0/3").
    // Anything unreadable is UTC, as the C library takes it. `localTime` is
    // the file that stands for TZ unset.
    static TimeZone fromEnvironment(const EnvironmentLookup& environment,
                                    const std::filesystem::path& localTime = "/etc/localtime");

    // A zone from the bytes of a compiled zone file; none when they are not one.
    static std::optional<TimeZone> fromZoneFile(std::string_view bytes, std::string id);
    // A zone from a POSIX rule text; none when it is not one. Its id is the text.
    static std::optional<TimeZone> fromPosixRule(std::string_view rule);

    // The zone's name ("Europe/Berlin"), else the TZ text or the file that
    // described it.
    const std::string& id() const;

    // Seconds east of UTC in force at the instant `unixSeconds`.
    std::int32_t offsetAt(std::int64_t unixSeconds) const;
    // The first instant after `unixSeconds` at which the offset changes; none
    // when it never changes again.
    std::optional<std::int64_t> nextTransitionAfter(std::int64_t unixSeconds) const;
    // The instant at which the zone's clocks read `localSeconds` (seconds of
    // wall-clock time since 1970-01-01 00:00). A reading that occurs twice
    // (clocks turned back) is its earlier instant; a reading that clocks skip
    // is the instant of the change, the first valid time after it.
    std::int64_t instantOfLocalTime(std::int64_t localSeconds) const;

    // Every instant at which the zone's clocks read a wall-clock time.
    struct LocalTimeReadings {
        enum class Kind {
            once,
            // Clocks turned back over it: `earlier` and `later` both read it.
            twice,
            // Clocks turned forward over it: no instant reads it. `earlier` is
            // the change, the first valid time after it; `later` is the time
            // read with the offset in force before the change, that is moved
            // forward by the length of the skip.
            skipped,
        };
        Kind kind = Kind::once;
        std::int64_t earlier = 0;
        std::int64_t later = 0; // `earlier` when read once
    };
    LocalTimeReadings readingsOfLocalTime(std::int64_t localSeconds) const;

private:
    struct Rules;
    explicit TimeZone(std::shared_ptr<const Rules> rules);
    std::shared_ptr<const Rules> rules_;
};

} // namespace kestrelane
