#include "core/support/TimeZone.h"

#include "core/support/FileDescriptor.h"
#include "core/support/PosixTimeZoneRule.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrelane {

namespace fs = std::filesystem;

struct TimeZone::Rules {
    std::string id;
    // The listed changes: from transitionTimes[i] on, offsetsAfter[i] is in force.
    std::vector<std::int64_t> transitionTimes;
    std::vector<std::int32_t> offsetsAfter;
    std::int32_t initialOffset = 0; // before the first listed change
    // After the last listed change (for all time when none is listed).
    std::optional<PosixTimeZoneRule> rule;
};

namespace {

// Zone files are a few kilobytes; anything far larger is not one.
constexpr std::size_t maximumZoneFileBytes = 1 << 20;

// Offsets as RFC 8536 bounds them: -25 to +26 hours, exclusive.
constexpr std::int32_t minimumOffset = -89999;
constexpr std::int32_t maximumOffset = 93599;

// The whole of a regular file of modest size; none for anything else. A FIFO
// or device named by TZ must not block or flood the program.
std::optional<std::string> readZoneFile(const fs::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file) {
        return std::nullopt;
    }
    const int fd = file.get();
    std::optional<std::string> bytes;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
        static_cast<std::uint64_t>(status.st_size) <= maximumZoneFileBytes) {
        // One byte more than the size, to see the end of the file.
        std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
        std::size_t used = 0;
        while (used < text.size()) {
            const ssize_t count = ::read(fd, text.data() + used, text.size() - used);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                if (count == 0) {
                    text.resize(used);
                    bytes = std::move(text);
                }
                break;
            }
            used += static_cast<std::size_t>(count);
        }
        // A file that grew while being read is left unread.
    }
    return bytes;
}

// Reads big-endian numbers from a byte range, refusing to run past its end.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - position_; }
    bool skip(std::uint64_t count) {
        if (count > remaining()) {
            return false;
        }
        position_ += static_cast<std::size_t>(count);
        return true;
    }
    std::string_view rest() const { return bytes_.substr(position_); }

    std::optional<std::uint64_t> unsignedNumber(int width) {
        if (static_cast<std::size_t>(width) > remaining()) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            value = value << 8 | static_cast<unsigned char>(bytes_[position_++]);
        }
        return value;
    }
    std::optional<std::int64_t> signedNumber(int width) {
        const auto value = unsignedNumber(width);
        if (!value) {
            return std::nullopt;
        }
        const int unusedBits = 64 - 8 * width;
        // Sign-extends through the unsigned type, which is well defined.
        return static_cast<std::int64_t>(*value << unusedBits) >> unusedBits;
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

struct ZoneFileHeader {
    char version = 0;
    std::uint64_t isUTCCount = 0;
    std::uint64_t isStandardCount = 0;
    std::uint64_t leapCount = 0;
    std::uint64_t timeCount = 0;
    std::uint64_t typeCount = 0;
    std::uint64_t characterCount = 0;

    // The size of the data block that follows, with times `timeWidth` bytes wide.
    std::uint64_t dataSize(int timeWidth) const {
        return timeCount * static_cast<std::uint64_t>(timeWidth) + timeCount + typeCount * 6 +
               characterCount + leapCount * static_cast<std::uint64_t>(timeWidth + 4) +
               isStandardCount + isUTCCount;
    }
};

std::optional<ZoneFileHeader> readHeader(ByteReader& reader) {
    if (!reader.rest().starts_with("TZif") || !reader.skip(4)) {
        return std::nullopt;
    }
    ZoneFileHeader header;
    header.version = reader.rest().empty() ? '\0' : reader.rest().front();
    if (!reader.skip(16)) {
        return std::nullopt;
    }
    std::uint64_t* counts[] = {&header.isUTCCount, &header.isStandardCount, &header.leapCount,
                               &header.timeCount,  &header.typeCount,       &header.characterCount};
    for (std::uint64_t* count : counts) {
        const auto value = reader.unsignedNumber(4);
        if (!value) {
            return std::nullopt;
        }
        *count = *value;
    }
    const bool consistent =
        header.typeCount > 0 && (header.isUTCCount == 0 || header.isUTCCount == header.typeCount) &&
        (header.isStandardCount == 0 || header.isStandardCount == header.typeCount);
    if (!consistent) {
        return std::nullopt;
    }
    return header;
}

} // namespace

TimeZone::TimeZone(std::shared_ptr<const Rules> rules) : rules_(std::move(rules)) {}

TimeZone TimeZone::utc() {
    auto rules = std::make_shared<Rules>();
    rules->id = "UTC";
    return TimeZone(std::move(rules));
}

std::optional<TimeZone> TimeZone::fromZoneFile(std::string_view bytes, std::string id) {
    ByteReader reader(bytes);
    auto header = readHeader(reader);
    if (!header) {
        return std::nullopt;
    }
    int timeWidth = 4;
    if (header->version >= '2') {
        // The 64-bit block after the 32-bit one covers every year.
        if (!reader.skip(header->dataSize(4))) {
            return std::nullopt;
        }
        header = readHeader(reader);
        if (!header) {
            return std::nullopt;
        }
        timeWidth = 8;
    }
    if (header->dataSize(timeWidth) > reader.remaining()) {
        return std::nullopt;
    }
    auto rules = std::make_shared<Rules>();
    rules->id = std::move(id);
    const auto count = static_cast<std::size_t>(header->timeCount);
    rules->transitionTimes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t time = *reader.signedNumber(timeWidth);
        if (!rules->transitionTimes.empty() && time <= rules->transitionTimes.back()) {
            return std::nullopt; // times must ascend
        }
        rules->transitionTimes.push_back(time);
    }
    std::vector<std::uint8_t> typeIndexes(count);
    for (auto& index : typeIndexes) {
        index = static_cast<std::uint8_t>(*reader.unsignedNumber(1));
        if (index >= header->typeCount) {
            return std::nullopt;
        }
    }
    std::vector<std::int32_t> typeOffsets;
    for (std::uint64_t i = 0; i < header->typeCount; ++i) {
        const std::int64_t offset = *reader.signedNumber(4);
        if (offset < minimumOffset || offset > maximumOffset) {
            return std::nullopt;
        }
        typeOffsets.push_back(static_cast<std::int32_t>(offset));
        reader.skip(2); // daylight-saving flag and abbreviation index
    }
    rules->initialOffset = typeOffsets.front();
    rules->offsetsAfter.reserve(count);
    for (const std::uint8_t index : typeIndexes) {
        rules->offsetsAfter.push_back(typeOffsets[index]);
    }
    reader.skip(header->characterCount +
                header->leapCount * static_cast<std::uint64_t>(timeWidth + 4) +
                header->isStandardCount + header->isUTCCount);
    if (timeWidth == 8) {
        // The footer: "\n<rule>\n", the rule possibly empty. A rule this
        // reader cannot follow is left out, and the last listed offset stays.
        const std::string_view footer = reader.rest();
        if (footer.starts_with('\n')) {
            const std::size_t end = footer.find('\n', 1);
            if (end != std::string_view::npos && end > 1) {
                rules->rule = PosixTimeZoneRule::parse(footer.substr(1, end - 1));
            }
        }
    }
    return TimeZone(std::move(rules));
}

std::optional<TimeZone> TimeZone::fromPosixRule(std::string_view text) {
    auto rule = PosixTimeZoneRule::parse(text);
    if (!rule) {
        return std::nullopt;
    }
    auto rules = std::make_shared<Rules>();
    rules->id = std::string(text);
    rules->initialOffset = rule->standardOffset();
    rules->rule = std::move(rule);
    return TimeZone(std::move(rules));
}

namespace {

// A name that stays inside the folder it is looked up in.
bool isPlainZoneName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<TimeZone> loadZoneFile(const fs::path& path, std::string id) {
    const auto bytes = readZoneFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return TimeZone::fromZoneFile(*bytes, std::move(id));
}

// "Europe/Berlin" for a path inside a zoneinfo folder; the path itself otherwise.
std::string idOfZoneFile(const fs::path& path) {
    const std::string text = path.lexically_normal().string();
    constexpr std::string_view marker = "/zoneinfo/";
    const std::size_t at = text.rfind(marker);
    return at == std::string::npos ? text : text.substr(at + marker.size());
}

} // namespace

std::optional<TimeZone> TimeZone::named(std::string_view name, const fs::path& folder) {
    if (!isPlainZoneName(name)) {
        return std::nullopt;
    }
    return loadZoneFile(folder / fs::path(name), std::string(name));
}

TimeZone TimeZone::fromEnvironment(const EnvironmentLookup& environment,
                                   const fs::path& localTime) {
    const auto tz = environment("TZ");
    if (!tz) {
        std::error_code ignored;
        const fs::path target = fs::read_symlink(localTime, ignored);
        const fs::path resolved =
            target.empty() ? localTime
                           : (target.is_absolute() ? target : localTime.parent_path() / target);
        return loadZoneFile(localTime, idOfZoneFile(resolved)).value_or(utc());
    }
    std::string_view spec = *tz;
    if (spec.starts_with(':')) {
        spec.remove_prefix(1);
    }
    if (spec.empty()) {
        return utc();
    }
    std::optional<TimeZone> zone;
    if (spec.front() == '/') {
        zone = loadZoneFile(fs::path(spec), idOfZoneFile(fs::path(spec)));
    } else {
        const auto tzdir = environment("TZDIR");
        const fs::path folder =
            tzdir && !tzdir->empty() ? fs::path(*tzdir) : fs::path(systemZoneInfoFolder);
        zone = named(spec, folder);
    }
    if (!zone) {
        zone = fromPosixRule(spec);
    }
    return zone.value_or(utc());
}

const std::string& TimeZone::id() const {
    return rules_->id;
}

std::int32_t TimeZone::offsetAt(std::int64_t unixSeconds) const {
    const Rules& r = *rules_;
    const auto& times = r.transitionTimes;
    if (times.empty() || unixSeconds >= times.back()) {
        if (r.rule) {
            return r.rule->offsetAt(unixSeconds);
        }
        return times.empty() ? r.initialOffset : r.offsetsAfter.back();
    }
    const auto after = std::upper_bound(times.begin(), times.end(), unixSeconds);
    if (after == times.begin()) {
        return r.initialOffset;
    }
    return r.offsetsAfter[static_cast<std::size_t>(after - times.begin() - 1)];
}

std::optional<std::int64_t> TimeZone::nextTransitionAfter(std::int64_t unixSeconds) const {
    const Rules& r = *rules_;
    const auto& times = r.transitionTimes;
    if (!times.empty() && unixSeconds < times.back()) {
        // Files also list changes of name or daylight-saving flag alone; those
        // leave the offset as it is and are passed over.
        const std::int32_t before = offsetAt(unixSeconds);
        for (auto it = std::upper_bound(times.begin(), times.end(), unixSeconds); it != times.end();
             ++it) {
            if (offsetAt(*it) != before) {
                return *it;
            }
        }
        unixSeconds = times.back();
    }
    if (r.rule) {
        return r.rule->nextTransitionAfter(unixSeconds);
    }
    return std::nullopt;
}

std::int64_t TimeZone::instantOfLocalTime(std::int64_t localSeconds) const {
    return readingsOfLocalTime(localSeconds).earlier;
}

TimeZone::LocalTimeReadings TimeZone::readingsOfLocalTime(std::int64_t localSeconds) const {
    using enum LocalTimeReadings::Kind;
    // Offsets stay within 26 hours of UTC, so every instant that can read
    // `localSeconds` lies inside this window around it.
    constexpr std::int64_t window = 2 * 86400;
    std::int64_t from = localSeconds - window;
    std::int32_t offset = offsetAt(from);
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
    std::optional<LocalTimeReadings> gap;
    // Walk the spans of constant offset through the window in time order:
    // each span that reads `localSeconds` gives one reading.
    for (;;) {
        const auto next = nextTransitionAfter(from);
        const std::int64_t candidate = localSeconds - offset;
        if (candidate >= from && (!next || candidate < *next)) {
            first = first.value_or(candidate);
            last = candidate;
        }
        if (!next || *next > localSeconds + window) {
            break;
        }
        const std::int32_t offsetAfter = offsetAt(*next);
        if (!first && !gap && *next + offset <= localSeconds &&
            localSeconds < *next + offsetAfter) {
            gap = LocalTimeReadings{skipped, *next, localSeconds - offset};
        }
        from = *next;
        offset = offsetAfter;
    }
    if (first) {
        return {*first == *last ? once : twice, *first, *last};
    }
    if (gap) {
        return *gap;
    }
    return {once, localSeconds - offset, localSeconds - offset};
}

} // namespace kestrelane
