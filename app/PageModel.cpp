/*
 * Gives a page a `changed` signal that fires only for published changes touching the values that
 * page shows.
 */
#include "app/PageModel.h"

#include "app/AppModel.h"

namespace kestrelane {

PageModel::PageModel(AppModel& model, QObject* parent) : PageModel(model, {}, parent) {}

PageModel::PageModel(AppModel& model, PublishedValues values, QObject* parent)
    : QObject(parent), model_(model), shown_(values) {
    connect(&model_, &AppModel::changed, this, [this](PublishedValues published) {
        // Changes to values this page does not show are ignored.
        if (published.intersects(shown())) {
            emit changed();
        }
    });
}

} // namespace kestrelane
