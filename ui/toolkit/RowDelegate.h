#pragma once

#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

namespace kestrelane {

// A control drawn in a row: a button, or a button that opens a menu, which
// the mouse, the keyboard and assistive technology press as they would a
// real one.
struct RowControl {
    // What assistive technology calls it.
    QString name;
    bool opensMenu = false;
    // A disabled control is drawn so and pressed by nothing.
    bool enabled = true;
};

// How the rows of a RowListView look and what they hold: each row is drawn
// here and measured here, and says which texts a screen reader finds in it,
// which action the row itself runs and which controls it draws. Rows stand
// `spacing` apart (the gap is the top of each row but the first).
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // How a row is drawn at the moment: where the keyboard focus is in it
    // (shown only while the focus was moved with the keyboard), which
    // control is held down and which one the pointer is over.
    struct State {
        bool focused = false;
        int focusedControl = -1;
        int pressedControl = -1;
        int hoveredControl = -1;
        bool hovered = false;
    };

    explicit RowDelegate(int spacing, QObject* parent = nullptr);

    int spacing() const { return spacing_; }

    // The height of a row's content at `width`.
    virtual int rowHeight(const QModelIndex& index, int width) const = 0;
    // Draws a row's content in `option.rect`.
    virtual void paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index, const State& state) const = 0;
    // The texts a screen reader finds in the row, in reading order.
    virtual QStringList rowTexts(const QModelIndex& index) const = 0;
    // The name of the row's own action ("Edit"), which a click, Return,
    // Enter or Space runs; empty when the row has none.
    virtual QString rowAction(const QModelIndex&) const { return {}; }
    // Whether the row is a switch, and then whether it is on (a domain's
    // rule): its own action switches it (name it
    // QAccessibleActionInterface::toggleAction()), and assistive technology
    // is told each change of its state. None for a row that is no switch.
    virtual std::optional<bool> rowChecked(const QModelIndex&) const { return std::nullopt; }
    // Whether the row's action can run now: a disabled row is still read
    // and reached by the keyboard, but nothing presses it.
    virtual bool rowEnabled(const QModelIndex&) const { return true; }
    // The controls the row draws, in reading and Tab order.
    virtual std::vector<RowControl> rowControls(const QModelIndex&) const { return {}; }
    // Where control `control` is drawn in a row whose content is `row`.
    virtual QRect controlRect(const QStyleOptionViewItem& row, const QModelIndex& index,
                              int control) const;
    // The part of a row's content that takes clicks and starts drags,
    // besides its controls.
    virtual QRect hitRect(const QStyleOptionViewItem& row, const QModelIndex&) const {
        return row.rect;
    }

    // A row's content in the rectangle the view gives the row.
    QRect contentRect(const QRect& item, const QModelIndex& index) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const final;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const final;

    // The ring around the part of a row with the keyboard focus: a rounded
    // outline in the accent colour, as around every control.
    static void drawFocusRing(QPainter& painter, const QRectF& rect, double radius,
                              const QPalette& palette);

private:
    int spacing_;
};

} // namespace kestrelane
