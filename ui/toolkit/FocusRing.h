#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace kestrelane {

// The ring around the control that has the keyboard focus, in the accent
// colour, while the focus was moved with the keyboard (Tab, Shift+Tab): many
// controls (plain icon buttons, a borderless field) show no focus of their
// own in the style. Controls that draw a ring themselves opt out. One ring
// follows the focus through every window of the app; it is no child that
// assistive technology lists.
class FocusRing final : public QObject {
    Q_OBJECT

public:
    explicit FocusRing(QObject* parent = nullptr);

    // Marks `widget` as drawing its own focus ring.
    static void drawsOwnRing(QWidget* widget);

    // The widget the ring is around; null while none shows.
    QWidget* widget() const;

private:
    void follow(QWidget* focused);

    QPointer<QFocusFrame> frame_;
};

} // namespace kestrelane
