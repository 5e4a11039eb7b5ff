/*
 * Turns a failed read of the state file into a DataFileProblem and words it for the user.
 * DataFileProblems::find classifies the exception through problemOf and records whether the window
 * still shows data. For problems a backup can mend, it also caches the newest readable state
 * backup until the problem or the backups folder's modification time changes. wayBackText,
 * refusalText and startAfreshConfirmation build their messages from that problem, and
 * dataFileNextStep words the same choices from an error alone.
 */
#include "app/DataFileProblem.h"

#include "app/DateText.h"
#include "core/store/DataLocations.h"
#include "core/store/LocalStoreError.h"

#include <sys/stat.h>

namespace kestrelane {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

constexpr const char* choicesWhere = "The choices are at the foot of the sidebar.";

// When "State Backups" last changed (none when it is not there).
std::optional<std::pair<std::int64_t, std::int64_t>>
folderChanged(const std::filesystem::path& folder) {
    // Both the seconds and the nanoseconds of the modification time are kept, so two changes
    // within one second still compare as different.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return std::pair<std::int64_t, std::int64_t>(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

// Whether `file` is a link that leads to nothing.
bool isDanglingLink(const std::filesystem::path& file) {
    struct stat info {};
    // lstat looks at the link itself and stat follows it, so a link whose stat fails leads
    // nowhere; a plain missing file fails lstat and keeps its kind.
    return ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
           ::stat(file.c_str(), &info) != 0;
}

DataFileProblem problemOf(const std::exception_ptr& failure, const std::filesystem::path& file) {
    // Every failure starts as unreadable with no reason; only the cases below change that.
    DataFileProblem problem{.kind = DataFileProblem::Kind::unreadable, .file = file};
    try {
        std::rethrow_exception(failure);
    } catch (const LocalStoreError& error) {
        switch (error.kind()) {
        case LocalStoreError::Kind::missing:
            problem.kind = DataFileProblem::Kind::missing;
            break;
        case LocalStoreError::Kind::unprotected:
            problem.kind = DataFileProblem::Kind::notPrivate;
            problem.reason = error.message();
            break;
        case LocalStoreError::Kind::unreadable:
            problem.reason = error.description();
            break;
        case LocalStoreError::Kind::unsupportedSchema:
        case LocalStoreError::Kind::lockFailed:
        case LocalStoreError::Kind::lockBusy:
        case LocalStoreError::Kind::tooLarge:
            problem.reason = error.message();
            break;
        }
    } catch (const std::exception& error) {
        // An exception that is not the store's keeps the unreadable kind, with its own text as the
        // reason.
        problem.reason = error.what();
    }
    // Only a problem that is still unreadable is checked for a dangling link, so a missing or
    // unprotected file keeps the kind the store gave it.
    if (problem.kind == DataFileProblem::Kind::unreadable && isDanglingLink(file)) {
        problem.kind = DataFileProblem::Kind::danglingLink;
    }
    return problem;
}

} // namespace

std::optional<DataFileProblem> DataFileProblems::find(const std::exception_ptr& failure,
                                                      const LocalStore& store,
                                                      const PersistedState& shown) {
    // With no failure the cache is cleared, so the next problem looks for the backups again.
    if (!failure) {
        last_.reset();
        backupsChanged_.reset();
        return std::nullopt;
    }
    DataFileProblem problem = problemOf(failure, store.url());
    problem.shownData = shown.holdsData();
    if (problem.offersWayBack()) {
        const auto changed = folderChanged(store.stateBackupsFolder());
        // For example, two heartbeats that both find the same unreadable file, with the same
        // reason and an unchanged folder time, reuse the earlier backup without reading the
        // folder; a new backup written there changes the time and forces a new search.
        if (last_ && last_->kind == problem.kind && last_->reason == problem.reason &&
            changed == backupsChanged_) {
            problem.latestStateBackup = last_->latestStateBackup;
        } else {
            problem.latestStateBackup = store.newestReadableStateBackup();
        }
        // The folder time is recorded only for problems that offer a way back; other problems
        // leave the earlier value in place.
        backupsChanged_ = changed;
    }
    last_ = problem;
    return problem;
}

std::string wayBackText(const DataFileProblem& problem, const DateText& dates) {
    switch (problem.kind) {
    case DataFileProblem::Kind::missing:
    case DataFileProblem::Kind::unreadable: {
        // When data is shown, "Save the data shown, " leads the sentence, so "restore" is
        // lowercased to follow its comma.
        const std::string restore = problem.shownData ? "restore" : "Restore";
        const std::string saveShown = problem.shownData ? "Save the data shown, " : "";
        if (const auto& backup = problem.latestStateBackup) {
            return saveShown + restore + " the latest state backup (saved " +
                   dates.format(backup->savedAt, "MMMdjmm") +
                   ") or a backup file, or start afresh.";
        }
        return saveShown + restore + " a backup file, or start afresh.";
    }
    case DataFileProblem::Kind::danglingLink:
        return "Connect the drive it leads to, or remove the link; then restore a backup or start "
               "afresh.";
    case DataFileProblem::Kind::notPrivate:
        break;
    }
    return {};
}

std::string refusalText(const DataFileProblem& problem, const DateText& dates) {
    switch (problem.kind) {
    case DataFileProblem::Kind::missing:
        return "Nothing was saved: the Kestrelane data file " + quoted(problem.file) +
               " is missing. " + wayBackText(problem, dates) + " " + choicesWhere;
    case DataFileProblem::Kind::unreadable:
        return "Nothing was saved: the Kestrelane data file " + quoted(problem.file) +
               " cannot be read. " + asSentence(problem.reason) + " " +
               wayBackText(problem, dates) + " " + choicesWhere;
    case DataFileProblem::Kind::danglingLink:
        return "Nothing was saved: the Kestrelane data file cannot be read. " +
               asSentence(problem.reason) + " " + wayBackText(problem, dates);
    case DataFileProblem::Kind::notPrivate:
        break;
    }
    // A folder that is not private, like any kind without its own case, gets the store's reason
    // after "Nothing was saved."
    return "Nothing was saved. " + problem.reason;
}

StartAfreshConfirmation startAfreshConfirmation(const DataFileProblem& problem) {
    const std::filesystem::path backups =
        problem.file.parent_path() / std::string(stateBackupsFolderName);
    StartAfreshConfirmation confirmation{
        .title = "Start afresh?",
        .text = "Start afresh with an empty task list?",
        .informativeText = {},
        .confirm = "Start Afresh",
        .cancel = "Cancel",
    };
    const std::string fresh = "Kestrelane makes a new, empty data file. ";
    // Any kind but missing means a file is still there, and starting afresh keeps it in the
    // backups folder; for a missing file, the text only points to the backups that remain.
    if (problem.kind != DataFileProblem::Kind::missing) {
        confirmation.informativeText =
            fresh + "The file it cannot read is kept in " + quoted(backups) + ".";
    } else if (problem.latestStateBackup) {
        confirmation.informativeText = fresh + "The earlier versions stay in " + quoted(backups) +
                                       ", and Restore Backup\u2026 can still bring one back.";
    } else {
        confirmation.informativeText =
            fresh + "Restore Backup\u2026 can still bring back a backup file.";
    }
    return confirmation;
}

namespace {

// The way back in general words, and where the choices are.
std::string dataFileChoices() {
    return "Restore a backup, or start afresh. " + std::string(choicesWhere);
}

} // namespace

std::string asSentence(std::string text) {
    // Empty text stays empty, so an empty reason never becomes a lone full stop.
    if (!text.empty() && !text.ends_with('.') && !text.ends_with('?') && !text.ends_with('!')) {
        text += '.';
    }
    return text;
}

std::string unreadableFileNextStep(const std::filesystem::path& file) {
    return "The file is " + quoted(file) + ". " + dataFileChoices();
}

std::string dataFileNextStep(const std::exception& error) {
    // Only the app's own Error that holds a LocalStoreError naming a file gets a next step;
    // anything else gives empty text.
    const auto* ours = dynamic_cast<const Error*>(&error);
    const auto* store = ours ? ours->as<LocalStoreError>() : nullptr;
    if (!store || store->file().empty()) {
        return {};
    }
    // Missing and unreadable files can be mended by a restore or a fresh start; the other kinds
    // need something else first, so they get no text.
    switch (store->kind()) {
    case LocalStoreError::Kind::missing:
        return dataFileChoices();
    case LocalStoreError::Kind::unreadable:
        return unreadableFileNextStep(store->file());
    case LocalStoreError::Kind::unsupportedSchema:
    case LocalStoreError::Kind::unprotected:
    case LocalStoreError::Kind::lockFailed:
    case LocalStoreError::Kind::lockBusy:
    case LocalStoreError::Kind::tooLarge:
        break;
    }
    return {};
}

} // namespace kestrelane
