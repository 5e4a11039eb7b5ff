#pragma once

#include "core/store/LocalStore.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrelane {

class DateText;

// What keeps the app from using the state file while it runs, as the
// heartbeat finds it. Until the user chooses a way back (save the data the
// window shows, restore the latest state backup or a backup file, or start
// afresh), nothing is saved: no file
// the app could not read is overwritten, and a file that is gone is not
// silently the start of a new, empty one.
struct DataFileProblem {
    enum class Kind {
        missing,      // gone, while "State Backups" holds earlier versions
        unreadable,   // there, but not Kestrelane data this app can read
        danglingLink, // a link to a file that is not there (a drive not connected)
        notPrivate,   // the data folder or a file in it is not the user's alone
    };

    Kind kind = Kind::unreadable;
    std::filesystem::path file; // the state file
    // Why, in the store's words (for a dangling link, where it leads).
    std::string reason;
    // The version a restore of the latest state backup would bring back.
    std::optional<LocalStore::StateBackup> latestStateBackup;
    // Whether the window shows data that this run read of the file (or
    // saved): the pages keep it, marked as not saved, and it is one of the
    // ways back. Otherwise they say that the data cannot be shown.
    bool shownData = false;

    bool operator==(const DataFileProblem&) const = default;

    // Whether restoring a backup or starting afresh can mend it: a missing or
    // unreadable file, not a link to a missing drive nor a folder that must
    // first be made private.
    bool offersWayBack() const { return kind == Kind::missing || kind == Kind::unreadable; }
};

// Core thread: finds the problem a failed read of the state file stands for,
// and the latest state backup a restore would take. The backups are looked
// for again only when the problem or "State Backups" changed, not on every
// heartbeat.
class DataFileProblems {
public:
    // `failure`: why a read of `store` failed (none: no problem); `shown`:
    // the document the window goes on showing meanwhile (the last one read).
    std::optional<DataFileProblem> find(const std::exception_ptr& failure, const LocalStore& store,
                                        const PersistedState& shown);

private:
    std::optional<DataFileProblem> last_;
    std::optional<std::pair<std::int64_t, std::int64_t>> backupsChanged_;
};

// The way back the user is offered, as a sentence: "Save the data shown,
// restore the latest state backup (saved …) or a backup file, or start
// afresh." `dates` writes the time of the backup.
std::string wayBackText(const DataFileProblem& problem, const DateText& dates);

// Why an action was refused while the problem lasts: nothing was saved, what
// is wrong and what to do.
std::string refusalText(const DataFileProblem& problem, const DateText& dates);

// The confirmation asked before starting afresh.
struct StartAfreshConfirmation {
    std::string title;
    std::string text;
    std::string informativeText;
    std::string confirm; // the destructive button
    std::string cancel;
};
StartAfreshConfirmation startAfreshConfirmation(const DataFileProblem& problem);

// For a message that reports a failed read of the state file (an action's
// alert, the start-up alert), which file and where the choices are; empty
// for any other error.
std::string dataFileNextStep(const std::exception& error);
// The same after a reader's own words about the state file `file`.
std::string unreadableFileNextStep(const std::filesystem::path& file);

// `text` ended as a sentence (a full stop added unless it has one), so that
// another may follow: readers' and systems' texts often end without one.
std::string asSentence(std::string text);

} // namespace kestrelane
