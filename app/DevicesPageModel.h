#pragma once

#include "app/PageModel.h"

namespace kestrelane {

class AppModel;
struct DevicesPage;

// The devices page's model. The app builds no cross-device layer, so the page
// says that this version pairs no phone, and it follows no published value:
// nothing the model publishes changes it. GUI thread only.
class DevicesPageModel : public PageModel {
    Q_OBJECT

public:
    explicit DevicesPageModel(AppModel& model, QObject* parent = nullptr);

    DevicesPage page() const;
};

} // namespace kestrelane
