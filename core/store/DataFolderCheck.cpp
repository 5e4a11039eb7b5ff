#include "core/store/DataFolderCheck.h"

#include "core/store/DataLocations.h"
#include "core/store/LocalStoreError.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// One entry of the data folder as the refusal names it.
struct Entry {
    std::string subject;    // "The Kestrelane data folder \"…\"", as the sentence starts
    fs::path entry;         // what a change of mode would change
    std::string foreignFix; // what to do when another account owns it
};

void check(const struct stat& info, uid_t owner, const Entry& entry) {
    if (info.st_uid != owner) {
        throw LocalStoreError::unprotected(
            entry.subject +
            " belongs to another account: it could read your tasks or put its own in their "
            "place, so Kestrelane did not use it. " +
            entry.foreignFix);
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw LocalStoreError::unprotected(
            entry.subject +
            " can be changed by other accounts: they could put their own data in it, so "
            "Kestrelane did not use it. Close it to them (chmod go-w " +
            quoted(entry.entry) + ") and try again.");
    }
}

// The entry at `path` as stat (`follow`) or lstat gives it; none when there is
// nothing to check there.
std::optional<struct stat> look(const fs::path& path, bool follow) {
    struct stat info {};
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
        return std::nullopt;
    }
    return info;
}

} // namespace

void checkDataFolder(const fs::path& stateFile, uid_t owner) {
    const fs::path folder = stateFile.has_parent_path() ? stateFile.parent_path() : fs::path(".");
    // The folder may be a link the user made (to another drive): what it
    // leads to is what holds the data.
    const auto folderInfo = look(folder, true);
    if (!folderInfo || !S_ISDIR(folderInfo->st_mode)) {
        return;
    }
    check(*folderInfo, owner,
          {"The Kestrelane data folder " + quoted(folder), folder,
           "Ask an administrator to remove it, or set XDG_DATA_HOME to a folder of your own."});

    if (const auto file = look(stateFile, false)) {
        const std::string moveAside = "Move it out of " + quoted(folder) +
                                      ", then restore a backup of your own or start afresh.";
        if (S_ISREG(file->st_mode)) {
            check(*file, owner,
                  {"The Kestrelane data file " + quoted(stateFile), stateFile, moveAside});
        } else if (S_ISLNK(file->st_mode)) {
            // A link that leads nowhere is the reader's to report.
            const std::unique_ptr<char, decltype(&std::free)> real(
                ::realpath(stateFile.c_str(), nullptr), &std::free);
            const auto target = look(stateFile, true);
            if (real && target && S_ISREG(target->st_mode)) {
                check(*target, owner,
                      {"The Kestrelane data file " + quoted(stateFile) + " leads to " +
                           quoted(real.get()) + ", which",
                       real.get(),
                       "Remove the link " + quoted(stateFile) +
                           ", then restore a backup of your own or start afresh."});
            }
        }
    }

    fs::path lock = stateFile;
    lock += ".lock";
    if (const auto info = look(lock, false); info && S_ISREG(info->st_mode)) {
        check(*info, owner,
              {"The lock file " + quoted(lock), lock,
               "Move it out of " + quoted(folder) + ": Kestrelane makes a new one."});
    }
    for (const fs::path& sub : {folder / stateBackupsFolderName, folder / hostsWorkFolderName}) {
        if (const auto info = look(sub, true); info && S_ISDIR(info->st_mode)) {
            check(*info, owner,
                  {"The folder " + quoted(sub), sub,
                   "Move it out of " + quoted(folder) + ": Kestrelane makes a new one."});
        }
    }
}

} // namespace kestrelane
