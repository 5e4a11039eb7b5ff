#pragma once

#include "app/DomainEditorPage.h"
#include "app/PageModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace kestrelane {

class AppModel;

// The domain editor's model: the selected group's rows from the application
// model, and `changed()` when a value it shows was published. GUI thread only.
//
// A group may hold tens of thousands of rules (a restored backup, a hand
// edit): their rows are worked out again only when the group or its running
// session changed, not at each key typed in the domain field.
class DomainEditorModel : public PageModel {
    Q_OBJECT

public:
    explicit DomainEditorModel(AppModel& model, QObject* parent = nullptr);

    DomainEditorPage page(bool locked) const;
    // The page's addEnabled for the typed domain as it stands, without the
    // rows (asked at each key typed).
    bool addEnabled(bool locked) const;

protected:
    PublishedValues shown() const override;

private:
    // The rows last worked out, with what they were worked out from.
    struct Rows {
        DomainGroup group;
        std::optional<BlockSession> session;
        SessionProtection protection = SessionProtection::noSession;
        std::shared_ptr<const std::vector<DomainRow>> rows;
    };
    mutable std::optional<Rows> rows_;
};

} // namespace kestrelane
