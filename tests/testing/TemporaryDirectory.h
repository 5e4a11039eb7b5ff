#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrelane::testing {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the value goes away. Tests put every file they touch inside one.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `path`, creating parent folders (test set-up only).
void writeTextFile(const std::filesystem::path& path, std::string_view bytes);
std::string readTextFile(const std::filesystem::path& path);

} // namespace kestrelane::testing
