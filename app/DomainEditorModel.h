#pragma once

#include <QObject>
#include <optional>

namespace kestrelane {

class AppModel;
struct DomainEditorPage;
struct DomainRow;
class Uuid;

// The domain editor's model: the selected group's rows from the application
// model, and `changed()` when they may have changed. GUI thread only.
class DomainEditorModel : public QObject {
    Q_OBJECT

public:
    explicit DomainEditorModel(AppModel& model, QObject* parent = nullptr);

    DomainEditorPage page(bool locked) const;
    // The stored row of a rule of the selected group; none once it is gone.
    std::optional<DomainRow> row(const Uuid& ruleID) const;

signals:
    void changed();

private:
    AppModel& model_;
};

} // namespace kestrelane
