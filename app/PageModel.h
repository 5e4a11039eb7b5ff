#pragma once

#include "app/PublishedValues.h"

#include <QObject>

namespace kestrelane {

class AppModel;

// The base of a page model: the part of the app that turns the model's
// published values into what one page (or the tray's menu) shows, as plain
// values or the rows of an item model, so that the widget only draws them and
// passes the user's input on, and so that the texts and states are tested
// without widgets.
//
// It also decides when its page refreshes: `changed()` fires when the model
// publishes a value in shown(), asked at each publication, so a page can
// follow the clock only while it shows a running one. A page coalesces
// `changed()` into one refresh per event-loop turn (UpdateCoalescer).
//
// Adding a page: a class beside this one in app/ (ReviewPageModel.h is one),
// its tests in tests/app, and a widget in ui/ that owns one and draws it. The
// widget compares no text it is given and makes none: every text it shows,
// names for assistive technology included, and every symbol or level that
// depends on the model's state, comes from its page model.
class PageModel : public QObject {
    Q_OBJECT

public:
    // A page model whose shown() says what it shows.
    explicit PageModel(AppModel& model, QObject* parent = nullptr);
    // Follows `values` only: for a page model whose page always shows the
    // same values (DevicesPageModel).
    PageModel(AppModel& model, PublishedValues values, QObject* parent = nullptr);

    AppModel& model() const { return model_; }

signals:
    // A value the page shows was published.
    void changed();

protected:
    // The published values the page shows as it stands.
    virtual PublishedValues shown() const { return shown_; }

private:
    AppModel& model_;
    PublishedValues shown_;
};

} // namespace kestrelane
