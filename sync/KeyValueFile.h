#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelane {

// A small store of bytes under text keys, kept in one JSON file ("key":
// base64 text) in a given folder and replaced atomically on every change. It
// holds the few values the sync layer keeps between runs (the change cursor).
// Changes are serialised within the process; the file is written by this
// program alone.
class KeyValueFile {
public:
    static constexpr std::string_view defaultFileName = "sync-defaults.json";

    explicit KeyValueFile(std::filesystem::path folder,
                          std::string_view fileName = defaultFileName);

    KeyValueFile(const KeyValueFile&) = delete;
    KeyValueFile& operator=(const KeyValueFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The bytes under `key`; none when the key holds nothing or something that
    // is not bytes. A file that is missing or not a readable store holds
    // nothing; other read failures are a SystemError.
    std::optional<std::string> data(std::string_view key) const;

    // Stores `bytes` under `key`, or removes the key when none; the other keys
    // are kept. Creates the folder when needed. A SystemError when the file
    // cannot be written; the file is then as it was.
    void setData(std::string_view key, const std::optional<std::string>& bytes);

private:
    std::map<std::string, std::string> readEntries() const; // key -> base64 text

    std::filesystem::path path_;
    mutable std::mutex mutex_;
};

} // namespace kestrelane
