#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QAbstractSlider;
class QScrollArea;
class QTimer;
class QWidget;

namespace kestrelane {

// Keeps the control with the keyboard focus whole in view in the scroll
// areas around it, in every window of the app, as Tab does for the control
// it moves to: when the focus moves by program (after an add, a move, a
// reorder, the editor closing) and when the control moves or grows under the
// focus (rows added above it, a card moved into a column), once the layouts
// have settled. The pointer's choices stand: a click that gives a control the
// focus scrolls nothing, and once the user has scrolled the control out of
// view, changes around it do not bring it back.
class FocusInView final : public QObject {
    Q_OBJECT

public:
    explicit FocusInView(QObject* parent = nullptr);

    // Shows the focused control whole, now: the layouts waiting first.
    void reveal();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focused);
    void unfollow();
    // Whether the focused control shows whole in every area around it.
    bool shownWhole() const;

    QPointer<QWidget> focused_;
    // The focused control and its parents, whose moves move it.
    std::vector<QPointer<QWidget>> watched_;
    // The scroll areas around it, nearest first.
    std::vector<QPointer<QScrollArea>> areas_;
    std::vector<QMetaObject::Connection> scrollConnections_;
    // Whether it is to be kept in view: not after the user scrolled it out.
    bool keep_ = false;
    // While it scrolls the areas itself.
    bool revealing_ = false;
    QTimer* pending_;
};

} // namespace kestrelane
