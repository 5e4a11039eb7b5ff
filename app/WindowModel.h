#pragma once

#include "app/DataNotice.h"
#include "app/PageModel.h"

#include <optional>

namespace kestrelane {

class AppModel;
struct ProtectionStatusLine;

// The main window's model: what the window shows around its page (the status
// line at the foot of the sidebar, the notice about data that cannot be saved
// or shown), and `changed()` when a value the window
// follows was published: the destination, the error for the alert, the task
// of the editor sheet, and what the status line is made of. GUI thread only.
class WindowModel : public PageModel {
    Q_OBJECT

public:
    explicit WindowModel(AppModel& model, QObject* parent = nullptr);

    ProtectionStatusLine statusLine() const;
    std::optional<DataNotice> dataNotice() const;
};

} // namespace kestrelane
