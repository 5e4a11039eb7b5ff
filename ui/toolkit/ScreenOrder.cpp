#include "ui/toolkit/ScreenOrder.h"

#include <QLayout>

namespace kestrelane {

namespace {

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// `widget` and the widgets inside it that Tab can reach, in the order in
// which they were made (the order inside a row).
void appendFocusable(QWidget* widget, std::vector<QWidget*>& out) {
    if (takesTab(widget)) {
        out.push_back(widget);
    }
    for (QObject* child : widget->children()) {
        auto* inner = qobject_cast<QWidget*>(child);
        if (inner && !inner->isWindow()) {
            appendFocusable(inner, out);
        }
    }
}

bool childrenInOrder(const QWidget& parent, const std::vector<QWidget*>& widgets) {
    std::size_t next = 0;
    for (QObject* child : parent.children()) {
        if (next < widgets.size() && child == widgets[next]) {
            ++next;
        }
    }
    return next == widgets.size();
}

// The focusable widget that Tab reaches just before anything inside `parent`
// (the parent joined the chain in its place; its rows may not have).
QWidget* focusableBefore(QWidget* parent) {
    for (QWidget* widget = parent->previousInFocusChain(); widget && widget != parent;
         widget = widget->previousInFocusChain()) {
        if (takesTab(widget) && !parent->isAncestorOf(widget)) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace

void keepScreenOrder(const std::vector<QWidget*>& widgets) {
    if (widgets.empty()) {
        return;
    }
    QWidget* parent = widgets.front()->parentWidget();
    if (!parent) {
        return;
    }
    if (!childrenInOrder(*parent, widgets)) {
        // Raising moves a child to the end of its parent's children: raised
        // in turn, they end up in screen order. Rows do not overlap, so
        // nothing changes on screen.
        for (QWidget* widget : widgets) {
            widget->raise();
        }
    }

    std::vector<QWidget*> chain;
    if (QWidget* before = focusableBefore(parent)) {
        chain.push_back(before);
    }
    for (QWidget* widget : widgets) {
        appendFocusable(widget, chain);
    }
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (chain[i - 1]->nextInFocusChain() != chain[i]) {
            QWidget::setTabOrder(chain[i - 1], chain[i]);
        }
    }
}

std::vector<QWidget*> widgetsInLayoutOrder(const QLayout* layout) {
    std::vector<QWidget*> widgets;
    if (!layout) {
        return widgets;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            widgets.push_back(widget);
        } else if (const QLayout* inner = item->layout()) {
            const std::vector<QWidget*> nested = widgetsInLayoutOrder(inner);
            widgets.insert(widgets.end(), nested.begin(), nested.end());
        }
    }
    return widgets;
}

} // namespace kestrelane
