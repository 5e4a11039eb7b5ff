/*
 * Asks date(1) to show Unix instants the way the system's C library does in zone tz. Each instant
 * is written as an "@seconds" line to the child's standard input. date reads them all through "-f
 * -", and its output is split back into one reading per line, in input order.
 */
#include "tests/testing/SystemClock.h"

#include "core/support/Process.h"

#include <sstream>
#include <stdexcept>

namespace kestrelane::testing {

std::vector<std::string> systemClockReadings(const std::string& tz,
                                             const std::vector<std::int64_t>& unixSeconds) {
    std::string input;
    for (const std::int64_t seconds : unixSeconds) {
        input += "@" + std::to_string(seconds) + "\n";
    }
    const ProcessResult result = runProcess({
        .program = "/usr/bin/date",
        .arguments = {"-f", "-", "+%Y-%m-%d %H:%M:%S %z"},
        .environment = std::vector<std::string>{"TZ=" + tz, "LC_ALL=C"},
        .standardInput = input,
        .standardOutput = ProcessRequest::Output::capture,
    });
    if (!result.succeeded()) {
        throw std::runtime_error("date failed: " + result.standardError);
    }
    std::vector<std::string> readings;
    std::istringstream lines(result.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        readings.push_back(line);
    }
    return readings;
}

} // namespace kestrelane::testing
