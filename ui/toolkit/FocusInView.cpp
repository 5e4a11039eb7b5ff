#include "ui/toolkit/FocusInView.h"

#include "ui/toolkit/EnclosingScrollAreas.h"
#include "ui/toolkit/RowListView.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace kestrelane {

namespace {

// Tab's margin around the control it brings into view (QScrollArea's).
constexpr int margin = 50;

// Whether `widget` is the content of a scroll area: it moves when the area
// scrolls, which moves nothing under the focus.
bool scrolledContent(const QWidget* widget) {
    const QWidget* viewport = widget->parentWidget();
    const auto* area =
        viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->widget() == widget;
}

// The part of `focused` to show: a list's current row, else the whole
// control.
QRect focusedRect(QWidget* focused) {
    if (auto* list = qobject_cast<RowListView*>(focused)) {
        const QModelIndex current = list->currentIndex();
        if (current.isValid()) {
            const QRect row = list->visualRect(current);
            return {list->viewport()->mapTo(list, row.topLeft()), row.size()};
        }
    }
    return focused->rect();
}

} // namespace

FocusInView::FocusInView(QObject* parent) : QObject(parent), pending_(new QTimer(this)) {
    pending_->setSingleShot(true);
    pending_->setInterval(0);
    connect(pending_, &QTimer::timeout, this, &FocusInView::reveal);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
}

void FocusInView::follow(QWidget* focused) {
    unfollow();
    focused_ = focused;
    if (!focused) {
        return;
    }
    for (QWidget* widget = focused; widget && !widget->isWindow();
         widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_.emplace_back(widget);
    }
    for (QScrollArea* area : enclosingScrollAreas(focused)) {
        areas_.emplace_back(area);
    }
    // The user scrolling (a wheel, the bar) decides whether it stays kept.
    for (const QPointer<QScrollArea>& area : areas_) {
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
            scrollConnections_.push_back(
                connect(bar, &QAbstractSlider::actionTriggered, this, [this] {
                    QTimer::singleShot(0, this, [this] {
                        if (!revealing_) {
                            keep_ = focused_ && shownWhole();
                        }
                    });
                }));
        }
    }
    // A click chose what shows; the keys and the program ask for the control.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        keep_ = shownWhole();
        return;
    }
    keep_ = true;
    if (!areas_.empty()) {
        pending_->start();
    }
}

void FocusInView::unfollow() {
    for (const QPointer<QWidget>& widget : watched_) {
        if (widget) {
            widget->removeEventFilter(this);
        }
    }
    watched_.clear();
    for (const QMetaObject::Connection& connection : scrollConnections_) {
        disconnect(connection);
    }
    scrollConnections_.clear();
    areas_.clear();
    pending_->stop();
}

bool FocusInView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::Resize) && keep_ && !areas_.empty() &&
        !(type == QEvent::Move && scrolledContent(static_cast<QWidget*>(watched)))) {
        pending_->start();
    }
    return QObject::eventFilter(watched, event);
}

void FocusInView::reveal() {
    if (!focused_ || !keep_ || areas_.empty() || !focused_->isVisible()) {
        return;
    }
    // What waits to be laid out first, so that each area knows its extent
    // and the control its place (a layout may ask for another).
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    if (!focused_) {
        return;
    }
    const QScopedValueRollback revealing(revealing_, true);
    const QRect shown = focusedRect(focused_);
    // The nearest area first; an outer one then shows where the inner one
    // put the control.
    for (const QPointer<QScrollArea>& area : areas_) {
        if (!area || !area->widget()) {
            continue;
        }
        const QRect at(focused_->mapTo(area->widget(), shown.topLeft()), shown.size());
        const int xMargin =
            std::min(margin, std::max(0, (area->viewport()->width() - at.width()) / 2));
        const int yMargin =
            std::min(margin, std::max(0, (area->viewport()->height() - at.height()) / 2));
        area->ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + xMargin,
                            at.height() / 2 + yMargin);
    }
}

bool FocusInView::shownWhole() const {
    if (!focused_) {
        return false;
    }
    const QRect shown = focusedRect(focused_);
    for (const QPointer<QScrollArea>& area : areas_) {
        if (!area) {
            continue;
        }
        QWidget* viewport = area->viewport();
        const QRect at(focused_->mapTo(viewport, shown.topLeft()), shown.size());
        if (!viewport->rect().contains(at)) {
            return false;
        }
    }
    return true;
}

} // namespace kestrelane
