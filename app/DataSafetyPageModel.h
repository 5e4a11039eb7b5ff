#pragma once

#include "app/PageModel.h"

namespace kestrelane {

class AppModel;
struct DataSafetyPage;

// The data-safety page's model: the page's values from the model's backup
// status, and `changed()` when the status was published. GUI thread only.
class DataSafetyPageModel : public PageModel {
    Q_OBJECT

public:
    explicit DataSafetyPageModel(AppModel& model, QObject* parent = nullptr);

    DataSafetyPage page() const;
};

} // namespace kestrelane
