#pragma once

#include "app/AppTypes.h"
#include "app/DataFileProblem.h"
#include "app/DataNotice.h"
#include "app/PageModel.h"

#include <optional>
#include <string>

namespace kestrelane {

class AppModel;
struct ProtectionStatusLine;

// The main window's model: what the window shows around its page (the chosen
// page, the status line at the foot of the sidebar, the notice about data
// that cannot be saved or shown, the alert, the confirmation before starting
// afresh), and `changed()` when a value the window follows was published:
// the destination, the error for the alert, the task of the editor sheet,
// and what the status line is made of. GUI thread only.
class WindowModel : public PageModel {
    Q_OBJECT

public:
    explicit WindowModel(AppModel& model, QObject* parent = nullptr);

    // The page chosen; none while the user unselected every row.
    std::optional<Destination> destination() const;
    // The page shown: the one chosen, else Today.
    Destination page() const;
    ProtectionStatusLine statusLine() const;
    std::optional<DataNotice> dataNotice() const;
    // The message of the alert; none while no action failed.
    const std::optional<std::string>& error() const;
    // What to ask before starting afresh; none while there is nothing to
    // start afresh from (no data file problem).
    std::optional<StartAfreshConfirmation> startAfreshConfirmation() const;
};

} // namespace kestrelane
