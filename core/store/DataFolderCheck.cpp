#include "core/store/DataFolderCheck.h"

#include "core/store/DataBackupError.h"
#include "core/store/DataLocations.h"
#include "core/store/LocalStoreError.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kestrelane {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

// What a refusal says of the harm and how it ends, for the folder it guards.
struct Guarded {
    // "the Kestrelane data folder \"…\"", as named after "above".
    std::string name;
    // After "it could read your …": what another account could read.
    std::string contents;
    // What Kestrelane did not do: "so Kestrelane did not use it".
    std::string refused;
    // What to do instead of using the folder: "set XDG_DATA_HOME to a folder
    // of your own".
    std::string elsewhere;
    // Throws the refusal with `message`.
    void (*refuse)(std::string message);
};

[[noreturn]] void refuseData(std::string message) {
    throw LocalStoreError::unprotected(std::move(message));
}

[[noreturn]] void refuseBackup(std::string message) {
    throw DataBackupError::unprotected(std::move(message));
}

// One entry of the data folder as the refusal names it.
struct Entry {
    std::string subject;    // "The Kestrelane data folder \"…\"", as the sentence starts
    fs::path entry;         // what a change of mode would change
    std::string foreignFix; // what to do when another account owns it
};

void check(const struct stat& info, uid_t owner, const Entry& entry, const Guarded& guarded) {
    if (info.st_uid != owner) {
        guarded.refuse(entry.subject + " belongs to another account: it could read your " +
                       guarded.contents + " or put its own in their place, " + guarded.refused +
                       ". " + entry.foreignFix);
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        guarded.refuse(entry.subject +
                       " can be changed by other accounts: they could put their own " +
                       "data in it, " + guarded.refused + ". Close it to them (chmod go-w " +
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

// `above` and each folder above it: root's or the owner's, and closed to
// others unless its sticky bit keeps them from moving what is not theirs
// (/tmp). Another account that may change one could move the guarded folder
// away, or put its own in its place.
void checkFoldersFrom(fs::path above, uid_t owner, const Guarded& guarded) {
    while (!above.empty()) {
        if (const auto info = look(above, true); info && S_ISDIR(info->st_mode)) {
            if (info->st_uid != 0 && info->st_uid != owner) {
                guarded.refuse("The folder " + quoted(above) + " above " + guarded.name +
                               " belongs to another account: it could move your " +
                               guarded.contents + " away or put its own in their place, " +
                               guarded.refused + ". Ask an administrator to change it, or " +
                               guarded.elsewhere + ".");
            }
            if ((info->st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info->st_mode & S_ISVTX) == 0) {
                guarded.refuse("The folder " + quoted(above) + " above " + guarded.name +
                               " can be changed by other accounts: they could move your " +
                               guarded.contents + " away or put their own in their place, " +
                               guarded.refused + ". Close it to them (chmod go-w " + quoted(above) +
                               "), or " + guarded.elsewhere + ".");
            }
        }
        const fs::path up = above.parent_path();
        if (up == above) {
            break;
        }
        above = up;
    }
}

// The folders above `folder`, as its path names them and, where a link on
// the way leads elsewhere (or the path is relative), above where it leads.
void checkFoldersAbove(const fs::path& folder, uid_t owner, const Guarded& guarded) {
    checkFoldersFrom(folder.parent_path(), owner, guarded);
    // The nearest folder that is there: what the programs would make goes
    // inside it.
    fs::path existing = folder;
    while (!look(existing, true) && existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    if (existing.empty()) {
        existing = ".";
    }
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(existing.c_str(), nullptr),
                                                           &std::free);
    if (!real || fs::path(real.get()) == existing) {
        return;
    }
    const fs::path led(real.get());
    checkFoldersFrom(existing == folder ? led.parent_path() : led, owner, guarded);
}

} // namespace

void checkDataFolder(const fs::path& stateFile, uid_t owner) {
    const fs::path folder = stateFile.has_parent_path() ? stateFile.parent_path() : fs::path(".");
    const Guarded data{.name = "the Kestrelane data folder " + quoted(folder),
                       .contents = "tasks",
                       .refused = "so Kestrelane did not use it",
                       .elsewhere = "set XDG_DATA_HOME to a folder of your own",
                       .refuse = refuseData};
    checkFoldersAbove(folder, owner, data);
    // The folder may be a link the user made (to another drive): what it
    // leads to is what holds the data.
    const auto folderInfo = look(folder, true);
    if (!folderInfo || !S_ISDIR(folderInfo->st_mode)) {
        return;
    }
    check(*folderInfo, owner,
          {"The Kestrelane data folder " + quoted(folder), folder,
           "Ask an administrator to remove it, or set XDG_DATA_HOME to a folder of your own."},
          data);

    if (const auto file = look(stateFile, false)) {
        const std::string moveAside = "Move it out of " + quoted(folder) +
                                      ", then restore a backup of your own or start afresh.";
        if (S_ISREG(file->st_mode)) {
            check(*file, owner,
                  {"The Kestrelane data file " + quoted(stateFile), stateFile, moveAside}, data);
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
                           ", then restore a backup of your own or start afresh."},
                      data);
            }
        }
    }

    fs::path lock = stateFile;
    lock += ".lock";
    if (const auto info = look(lock, false); info && S_ISREG(info->st_mode)) {
        check(*info, owner,
              {"The lock file " + quoted(lock), lock,
               "Move it out of " + quoted(folder) + ": Kestrelane makes a new one."},
              data);
    }
    for (const fs::path& sub : {folder / stateBackupsFolderName, folder / hostsWorkFolderName}) {
        if (const auto info = look(sub, true); info && S_ISDIR(info->st_mode)) {
            check(*info, owner,
                  {"The folder " + quoted(sub), sub,
                   "Move it out of " + quoted(folder) + ": Kestrelane makes a new one."},
                  data);
        }
    }
}

void checkDailyBackupFolder(const fs::path& folder, uid_t owner) {
    const std::string elsewhere = "set XDG_DOCUMENTS_DIR in user-dirs.dirs to a folder of your own";
    const Guarded backups{.name = "the Kestrelane backup folder " + quoted(folder),
                          .contents = "backups",
                          .refused = "so Kestrelane made no backup there",
                          .elsewhere = elsewhere,
                          .refuse = refuseBackup};
    checkFoldersAbove(folder, owner, backups);
    const auto folderInfo = look(folder, true);
    if (!folderInfo || !S_ISDIR(folderInfo->st_mode)) {
        return;
    }
    check(*folderInfo, owner,
          {"The Kestrelane backup folder " + quoted(folder), folder,
           "Ask an administrator to remove it, or " + elsewhere + "."},
          backups);
    std::vector<std::string> names;
    if (DIR* const stream = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(stream)) {
            if (std::string_view(entry->d_name).starts_with(dailyBackupNamePrefix)) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(stream);
    }
    for (const std::string& name : names) {
        const fs::path file = folder / name;
        const auto info = look(file, false);
        if (!info) {
            continue;
        }
        const Entry entry{"The backup " + quoted(file), file,
                          "Move it out of " + quoted(folder) + " and try again."};
        if (S_ISREG(info->st_mode)) {
            check(*info, owner, entry, backups);
        } else if (info->st_uid != owner) {
            // A link another account made: its mode says nothing.
            check(*info, owner, entry, backups);
        }
    }
}

} // namespace kestrelane
