#pragma once

#include "app/PageModel.h"

namespace kestrelane {

class AppModel;
struct DevicesPage;

// The devices page's model: the page's values from the model's pairing
// presentation, and `changed()` when a value it is made from was published
// (the clock too: a phone's "Seen 5m ago" follows it). GUI thread only.
class DevicesPageModel : public PageModel {
    Q_OBJECT

public:
    explicit DevicesPageModel(AppModel& model, QObject* parent = nullptr);

    DevicesPage page() const;
};

} // namespace kestrelane
