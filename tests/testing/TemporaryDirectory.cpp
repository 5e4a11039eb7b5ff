/*
 * Makes a fresh, uniquely named folder under the system's temporary folder with mkdtemp, and
 * deletes it with everything inside when the owning value is destroyed. Two free functions write
 * and read whole files byte for byte for tests that work inside it.
 */
#include "tests/testing/TemporaryDirectory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kestrelane::testing {

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrelane-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy;
    // path_ is read back from that buffer afterwards.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
    // Every filesystem call here reports into this error code instead of throwing, as a destructor
    // must not throw; a step that fails is passed over.
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Never through a link: that would change a file outside this folder.
        if (it->is_symlink(ignored)) {
            continue;
        }
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

void writeTextFile(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Tested after writing, so a file that could not be opened and a write that failed both throw.
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

std::string readTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("could not read " + path.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace kestrelane::testing
