/*
 * Works out, from an environment lookup, the folders both programs use, so they agree on one state
 * file. XDG values count only when absolute; otherwise each path falls back to HOME, and a HOME
 * that is unusable throws SystemError. The documents folder comes from the last usable
 * XDG_DOCUMENTS_DIR line of user-dirs.dirs, parsed the way the shell would unquote it, else
 * ~/Documents. processEnvironment supplies the real environment and takes HOME from the password
 * database when it is unset or empty.
 */
#include "core/store/DataLocations.h"

#include "core/support/Error.h"
#include "core/support/Files.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

// An XDG base-directory value counts only when it is an absolute path; empty
// and relative values are ignored.
std::optional<fs::path> absoluteValue(const EnvironmentLookup& environment, std::string_view name) {
    const auto value = environment(name);
    if (!value || value->empty() || value->front() != '/') {
        return std::nullopt;
    }
    return fs::path(*value);
}

fs::path home(const EnvironmentLookup& environment) {
    if (auto value = absoluteValue(environment, "HOME")) {
        return *value;
    }
    throw SystemError("The home folder could not be found: HOME is not set to an absolute path.",
                      ENOENT);
}

fs::path configHome(const EnvironmentLookup& environment) {
    const auto value = absoluteValue(environment, "XDG_CONFIG_HOME");
    // HOME is consulted only on the fallback, so an absolute XDG_CONFIG_HOME works even with no
    // usable HOME.
    return value ? *value : home(environment) / ".config";
}

// One value of a user-dirs.dirs line: "$HOME/Path" or "/Path" in double
// quotes, backslash escaping the next character, as the shell reads it.
struct UserDirValue {
    bool relativeToHome = false;
    std::string path;
};

std::optional<UserDirValue> parseUserDirValue(std::string_view text) {
    if (text.empty() || text.front() != '"') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    std::string raw;
    bool closed = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash takes the next character literally, so "a\"b" yields a"b; a backslash in the
        // last position is kept as is and leaves the quote unclosed.
        if (c == '\\' && i + 1 < text.size()) {
            raw += text[++i];
        } else if (c == '"') {
            closed = true;
            break;
        } else {
            raw += c;
        }
    }
    // An unclosed quote rejects the value; anything after the closing quote is ignored.
    if (!closed) {
        return std::nullopt;
    }
    UserDirValue value;
    constexpr std::string_view homePrefix = "$HOME";
    if (raw.starts_with(homePrefix)) {
        const std::string_view rest = std::string_view(raw).substr(homePrefix.size());
        if (!rest.empty() && rest.front() != '/') {
            return std::nullopt; // "$HOMEWORK" names another variable
        }
        value.relativeToHome = true;
        // "$HOME" alone leaves an empty path, which documentsFolder reads as the home folder
        // itself.
        value.path = std::string(rest.empty() ? rest : rest.substr(1));
    } else if (raw.starts_with('/')) {
        value.path = raw;
    } else {
        return std::nullopt; // relative paths are not allowed
    }
    // Trailing slashes are trimmed but a lone "/" is kept: "/Docs//" becomes "/Docs".
    while (value.path.size() > 1 && value.path.back() == '/') {
        value.path.pop_back();
    }
    return value;
}

// The last XDG_DOCUMENTS_DIR line of a user-dirs.dirs file that has a usable value.
std::optional<UserDirValue> documentsEntry(std::string_view text) {
    std::optional<UserDirValue> found;
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline is still read, because npos ends the remaining text.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        const auto skipBlanks = [&] {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                line.remove_prefix(1);
            }
        };
        skipBlanks();
        if (!line.starts_with(key)) {
            continue;
        }
        line.remove_prefix(key.size());
        skipBlanks();
        if (!line.starts_with('=')) {
            continue;
        }
        line.remove_prefix(1);
        skipBlanks();
        // A later usable line overrides an earlier one, but a later unusable line keeps the
        // earlier value.
        if (auto value = parseUserDirValue(line)) {
            found = std::move(value);
        }
    }
    return found;
}

} // namespace

EnvironmentLookup processEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const std::string key(name);
        const char* value = std::getenv(key.c_str());
        // Every variable other than HOME, and a non-empty HOME, comes straight from the
        // environment; an empty value of another variable stays an empty string.
        if (key != "HOME" || (value != nullptr && *value != '\0')) {
            return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        }
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf may give -1 when it has no limit, hence the 16384-byte fallback.
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        struct passwd entry {};
        struct passwd* result = nullptr;
        // ERANGE means the buffer was too small, so it is doubled and the lookup retried.
        while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE) {
            buffer.resize(buffer.size() * 2);
        }
        // With no password entry for this user, HOME stays unset and home() will throw.
        if (result == nullptr || result->pw_dir == nullptr) {
            return std::nullopt;
        }
        return std::string(result->pw_dir);
    };
}

fs::path dataFolder(const EnvironmentLookup& environment) {
    const auto dataHome = absoluteValue(environment, "XDG_DATA_HOME");
    return (dataHome ? *dataHome : home(environment) / ".local" / "share") / "Kestrelane";
}

fs::path configFolder(const EnvironmentLookup& environment) {
    return configHome(environment) / "Kestrelane";
}

fs::path documentsFolder(const EnvironmentLookup& environment) {
    const fs::path userDirs = configHome(environment) / "user-dirs.dirs";
    std::string text;
    try {
        text = readFile(userDirs);
    } catch (const SystemError&) {
        // No readable user-dirs.dirs: the default folder.
    }
    if (const auto entry = documentsEntry(text)) {
        if (!entry->relativeToHome) {
            // An absolute entry is returned without needing HOME.
            return entry->path;
        }
        return entry->path.empty() ? home(environment) : home(environment) / entry->path;
    }
    return home(environment) / "Documents";
}

DataLocations DataLocations::resolve(const EnvironmentLookup& environment) {
    // The data folder is computed once, so the state file and the hosts work folder sit inside the
    // same folder.
    const fs::path data = kestrelane::dataFolder(environment);
    return {
        .dataFolder = data,
        .stateFile = data / stateFileName,
        .hostsBackupsFolder = data / hostsWorkFolderName,
        .dailyBackupFolder = documentsFolder(environment) / "Kestrelane Backups",
    };
}

} // namespace kestrelane
