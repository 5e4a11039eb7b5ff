#pragma once

#include "app/PageModel.h"

#include <optional>

namespace kestrelane {

class AppModel;
struct DomainEditorPage;
struct DomainRow;
class Uuid;

// The domain editor's model: the selected group's rows from the application
// model, and `changed()` when a value it shows was published. GUI thread only.
class DomainEditorModel : public PageModel {
    Q_OBJECT

public:
    explicit DomainEditorModel(AppModel& model, QObject* parent = nullptr);

    DomainEditorPage page(bool locked) const;
    // The page's addEnabled for the typed domain as it stands, without the
    // rows (asked at each key typed).
    bool addEnabled(bool locked) const;
    // The stored row of a rule of the selected group; none once it is gone.
    std::optional<DomainRow> row(const Uuid& ruleID) const;

protected:
    PublishedValues shown() const override;
};

} // namespace kestrelane
