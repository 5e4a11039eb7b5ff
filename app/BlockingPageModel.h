#pragma once

#include "app/PageModel.h"

namespace kestrelane {

class AppModel;
struct BlockingPage;

// The blocking page's model: the page's values from the application model,
// and `changed()` when a value it shows was published. GUI thread only.
class BlockingPageModel : public PageModel {
    Q_OBJECT

public:
    explicit BlockingPageModel(AppModel& model, QObject* parent = nullptr);

    BlockingPage page() const;

protected:
    PublishedValues shown() const override;
};

} // namespace kestrelane
