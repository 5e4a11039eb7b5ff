/*
 * Keeps a small map of text keys to byte values in one JSON file, with each value stored as base64
 * text. Every read and every write takes the mutex and rereads the whole file through readEntries,
 * so nothing is cached between calls. A write changes one key in that map, writes out all the
 * entries again, and replaces the file atomically.
 */
#include "sync/KeyValueFile.h"

#include "core/support/Files.h"
#include "core/support/JsonReader.h"
#include "core/support/JsonWriter.h"
#include "sync/Base64.h"

#include <cerrno>
#include <sys/stat.h>

namespace kestrelane {

namespace {

// The store holds a handful of short values; anything much larger is not ours.
constexpr std::uintmax_t maxFileSize = 1024 * 1024;

} // namespace

KeyValueFile::KeyValueFile(std::filesystem::path folder, std::string_view fileName)
    : path_(std::move(folder) / fileName) {}

std::map<std::string, std::string> KeyValueFile::readEntries() const {
    struct stat info {};
    // A missing file, or a path whose parent is not a folder, is an empty store; any other stat
    // failure is thrown with its errno.
    if (::stat(path_.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return {};
        }
        throw SystemError("Could not read \"" + path_.string() + "\": " + describeErrno(errno),
                          errno);
    }
    // Anything that is not a regular file, or is larger than 1 MiB, reads as empty rather than
    // failing, so the next setData replaces it with a file that holds only the key being set.
    if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > maxFileSize) {
        return {};
    }
    const std::string text = readFile(path_);
    std::map<std::string, std::string> entries;
    try {
        const json::Document document = json::Document::parse(text, 4);
        const json::Value root = document.root();
        // Valid JSON whose root is not an object holds nothing, the same as text that does not
        // parse.
        if (!root.isObject()) {
            return {};
        }
        for (const auto& [key, value] : root.object()) {
            // Values that are not text cannot be bytes; they are dropped.
            if (value.isString()) {
                entries.insert_or_assign(std::string(key), std::string(value.string()));
            }
        }
    } catch (const json::ReadError&) {
        return {};
    }
    return entries;
}

std::optional<std::string> KeyValueFile::data(std::string_view key) const {
    const std::lock_guard lock(mutex_);
    const auto entries = readEntries();
    const auto entry = entries.find(std::string(key));
    if (entry == entries.end()) {
        return std::nullopt;
    }
    return base64Decoded(entry->second);
}

void KeyValueFile::setData(std::string_view key, const std::optional<std::string>& bytes) {
    const std::lock_guard lock(mutex_);
    // The entries are read while the lock is held through the write, so two setData calls in this
    // process cannot drop each other's keys.
    auto entries = readEntries();
    if (bytes) {
        entries.insert_or_assign(std::string(key), base64Encoded(*bytes));
    } else {
        entries.erase(std::string(key));
    }
    std::string text;
    json::Writer writer(text, json::Writer::Style::pretty);
    writer.beginObject();
    for (const auto& [name, value] : entries) {
        writer.field(name, value);
    }
    writer.endObject();
    writer.finish();
    text += '\n';
    // The folder is created first, so the first write into a folder that does not exist yet still
    // succeeds.
    createDirectories(path_.parent_path());
    writeFileAtomically(path_, text);
}

} // namespace kestrelane
