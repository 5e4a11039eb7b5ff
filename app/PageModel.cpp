#include "PageModel.h"

#include "AppModel.h"

namespace kestrelane {

PageModel::PageModel(AppModel& model, QObject* parent) : PageModel(model, {}, parent) {}

PageModel::PageModel(AppModel& model, PublishedValues shown, QObject* parent)
    : QObject(parent), model_(model), shown_(shown) {
    connect(&model_, &AppModel::changed, this, [this](PublishedValues values) {
        if (values.intersects(this->shown())) {
            emit changed();
        }
    });
}

} // namespace kestrelane
