#pragma once

#include <QObject>

namespace kestrelane {

class AppModel;
struct BlockingPage;

// The blocking page's model: the page's values from the application model,
// and `changed()` when they may have changed. GUI thread only.
class BlockingPageModel : public QObject {
    Q_OBJECT

public:
    explicit BlockingPageModel(AppModel& model, QObject* parent = nullptr);

    BlockingPage page() const;

signals:
    void changed();

private:
    AppModel& model_;
};

} // namespace kestrelane
