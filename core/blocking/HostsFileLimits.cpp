#include "core/blocking/HostsFileLimits.h"

#include "core/blocking/HostsDocument.h"

#include <algorithm>

namespace kestrelane {

namespace {

// The line breaks in `text`, counted a block at a time, the block's in one
// byte, which the compiler turns into vector instructions.
std::size_t lineBreaks(std::string_view text) {
    constexpr std::size_t block = 255;
    std::size_t breaks = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.size(), at + block);
        unsigned char inBlock = 0;
        for (; at < end; ++at) {
            inBlock += text[at] == '\n' ? 1 : 0;
        }
        breaks += inBlock;
    }
    return breaks;
}

// 1 when a text whose last character is `last` (none when empty) ends with a
// line that has no line break.
std::size_t unterminated(const char* last) {
    return last && *last != '\n' ? 1 : 0;
}

const char* lastOf(std::string_view text) {
    return text.empty() ? nullptr : &text.back();
}

bool beyondLimits(std::size_t bytes, std::size_t lines) {
    return bytes > maximumHostsBytes || lines > maximumHostsLines;
}

} // namespace

bool exceedsHostsFileLimits(std::string_view text) {
    if (text.size() > maximumHostsBytes) {
        return true;
    }
    return lineBreaks(text) + unterminated(lastOf(text)) > maximumHostsLines;
}

HostsSizeExcess hostsSizeExcess(const HostsDocument& document) {
    const std::string_view whole = document.source();
    // Neither part is larger, or has more lines, than the whole.
    if (!exceedsHostsFileLimits(whole)) {
        return HostsSizeExcess::none;
    }
    const auto [before, after] = document.textOutsideBlock();
    const std::size_t ownBytes = before.size() + after.size();
    // The block with the line breaks around it that go with it: what stands
    // between the two parts of the administrator's text.
    const std::string_view block = whole.substr(before.size(), whole.size() - ownBytes);
    const std::size_t ownBreaks = lineBreaks(before) + lineBreaks(after);
    const std::size_t ownLines =
        ownBreaks + unterminated(after.empty() ? lastOf(before) : lastOf(after));
    if (beyondLimits(ownBytes, ownLines)) {
        return HostsSizeExcess::ownText;
    }
    const std::size_t wholeLines = ownBreaks + lineBreaks(block) + unterminated(lastOf(whole));
    const std::size_t blockLines = wholeLines > ownLines ? wholeLines - ownLines : 0;
    if (beyondLimits(block.size(), blockLines)) {
        return HostsSizeExcess::block;
    }
    return HostsSizeExcess::none;
}

static_assert(maximumHostsBytes == std::size_t{64} * 1024 * 1024 &&
                  maximumHostsLines == 2'000'000 &&
                  maximumHostsTextBytes == std::size_t{128} * 1024 * 1024,
              "the messages name the limits");

std::string hostsFileTooLargeMessage(const std::filesystem::path& file) {
    return "\"" + file.string() +
           "\" is too large (more than 64 MiB or 2,000,000 lines outside the Kestrelane "
           "block); the hosts file was left unchanged.";
}

std::string hostsBlockTooLargeMessage() {
    return "The Kestrelane block for these sites is too large (more than 64 MiB or 2,000,000 "
           "lines); the hosts file was left unchanged.";
}

std::string hostsTextTooLargeMessage() {
    return "The new hosts text is too large (more than 128 MiB); the hosts file was left "
           "unchanged.";
}

} // namespace kestrelane
