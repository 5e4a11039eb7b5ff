#pragma once

#include "app/AppTypes.h"

#include <QString>
#include <optional>

namespace kestrelane {

struct DataFileProblem;

// What the window says about the data while the state file cannot be used
// (see DataFileProblem), beside the status line that offers the way back.
// The pages either keep what they last read, which is not saved, or, where
// nothing of the file was read in this run, the pages of tasks give way to
// the notice: they never show an empty day or week in place of data they
// could not read.
struct DataNotice {
    enum class Kind {
        notSaved,      // the pages show the data last read; no change is saved
        cannotBeShown, // nothing was read of the file
    };

    Kind kind = Kind::notSaved;
    QString title;
    QString detail;

    // Whether the page of `destination` gives way to the notice: the pages
    // of tasks, while their tasks cannot be shown. Other pages show it above
    // them.
    bool replaces(Destination destination) const;
    // The notice as one line above a page: "<title>: <detail>".
    QString line() const;

    bool operator==(const DataNotice&) const = default;
};

// The notice for the problem the model published; none without one.
std::optional<DataNotice> dataNoticeOf(const std::optional<DataFileProblem>& problem);

} // namespace kestrelane
