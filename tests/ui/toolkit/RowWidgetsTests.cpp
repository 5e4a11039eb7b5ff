// Widgets shown for keyed rows: each stays with its key, a spare one serves a
// row that comes, and the focus in a row that goes moves once, to the row
// that takes its place.

#include "core/support/Uuid.h"
#include "tests/ui/UiTesting.h"
#include "ui/toolkit/RowWidgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>
#include <string>

namespace kestrelane {
namespace {

using testing::settle;
using testing::waitUntil;

struct Item {
    Uuid id;
    QString text;

    const Uuid& key() const { return id; }
    bool operator==(const Item&) const = default;
};

// A row: its text on a button, which takes the focus.
class ItemWidget final : public QWidget {
public:
    explicit ItemWidget(QWidget* parent) : QWidget(parent), button_(new QPushButton(this)) {
        (new QVBoxLayout(this))->addWidget(button_);
    }
    QPushButton* button() const { return button_; }
    // The rows shown, counted.
    int displays = 0;
    // A widget that is not free is not reused (its drag still runs).
    bool free = true;

private:
    QPushButton* button_;
};

// A window with a button, the rows, and a button after them; its items are
// named by a letter.
struct Page {
    Page() : rows(column, 1, parts()) {
        column->addWidget(new QPushButton(QStringLiteral("After"), &window));
        window.resize(300, 400);
        window.show();
        window.activateWindow();
    }

    static QVBoxLayout* columnOf(QWidget& window) {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QPushButton(QStringLiteral("Before"), &window));
        return column;
    }

    RowWidgets<Item, ItemWidget>::Parts parts() {
        return {
            .make =
                [this](QWidget* parent) {
                    ++made;
                    return new ItemWidget(parent);
                },
            .display =
                [](ItemWidget& widget, const Item& item) {
                    ++widget.displays;
                    widget.button()->setText(item.text);
                },
            .focusTarget = [](ItemWidget& widget) -> QWidget* { return widget.button(); },
            .reusable = [](const ItemWidget& widget) { return widget.free; },
        };
    }

    Item item(char letter, const char* suffix = "") {
        auto [at, added] = ids.try_emplace(letter, Uuid::random());
        return {at->second, QString(QChar(letter)) + QString::fromLatin1(suffix)};
    }

    void show(const std::string& letters) {
        std::vector<Item> items;
        for (const char letter : letters) {
            items.push_back(item(letter));
        }
        rows.setRows(items);
    }

    ItemWidget* widgetOf(char letter) { return rows.find(item(letter).id); }

    // The texts of the layout's buttons, top to bottom.
    QStringList shown() {
        QStringList texts;
        for (int i = 0; i < column->count(); ++i) {
            if (QWidget* widget = column->itemAt(i)->widget()) {
                auto* row = dynamic_cast<ItemWidget*>(widget);
                texts << (row ? row->button()->text() : static_cast<QPushButton*>(widget)->text());
            }
        }
        return texts;
    }

    QWidget window;
    QVBoxLayout* column = columnOf(window);
    std::map<char, Uuid> ids;
    int made = 0;
    RowWidgets<Item, ItemWidget> rows;
};

TEST(RowWidgets, AWidgetStaysWithItsKeyAndSpareOnesServeTheRowsThatCome) {
    Page page;
    page.show("ABC");
    ItemWidget* a = page.widgetOf('A');
    ItemWidget* b = page.widgetOf('B');
    ItemWidget* c = page.widgetOf('C');
    EXPECT_EQ(page.shown(), (QStringList{"Before", "A", "B", "C", "After"}));

    // Moved, changed and joined by a new row: the same widgets, in the new
    // order, and only the changed and the new row shown again.
    page.rows.setRows({page.item('C'), page.item('A'), page.item('B', "2"), page.item('D')});
    EXPECT_EQ(page.widgetOf('A'), a);
    EXPECT_EQ(page.widgetOf('B'), b);
    EXPECT_EQ(page.widgetOf('C'), c);
    EXPECT_EQ(page.shown(), (QStringList{"Before", "C", "A", "B2", "D", "After"}));
    EXPECT_EQ(a->displays, 1);
    EXPECT_EQ(b->displays, 2);
    EXPECT_EQ(page.made, 4);
    // Tab follows the order shown.
    EXPECT_EQ(testing::tabChain(page.widgetOf('C')->button(), 3),
              (std::vector<QWidget*>{a->button(), b->button(), page.widgetOf('D')->button()}));

    // Rows that go leave their widgets hidden; rows that come take them, but
    // not one that is still busy.
    c->free = false;
    page.show("D");
    EXPECT_TRUE(a->isHidden() && b->isHidden() && c->isHidden());
    page.show("DEF");
    EXPECT_EQ(page.made, 4);
    EXPECT_NE(page.widgetOf('E'), c);
    EXPECT_NE(page.widgetOf('F'), c);
    EXPECT_TRUE(page.widgetOf('E')->isVisible() && page.widgetOf('F')->isVisible());
    EXPECT_EQ(page.shown(), (QStringList{"Before", "D", "E", "F", "After"}));
    page.show("DEFG");
    EXPECT_EQ(page.made, 5);
    c->free = true;
    page.show("DEFGH");
    EXPECT_EQ(page.widgetOf('H'), c);
    EXPECT_EQ(page.made, 5);
}

TEST(RowWidgets, TheFocusInARowThatGoesMovesOnceToTheRowInItsPlace) {
    struct Case {
        const char* name;
        char focused;     // whose button has the focus
        const char* rows; // the rows then shown
        char expected;    // whose button has it after
    };
    const Case cases[] = {
        {"the row stays, others go and move", 'B', "DB", 'B'},
        {"the next row slides into its place", 'B', "ACD", 'C'},
        {"a run of rows goes with it", 'B', "AD", 'D'},
        {"the last row goes: the one above", 'D', "ABC", 'C'},
        {"a new row where it was: the next that stays", 'B', "ANCD", 'C'},
        {"it goes while the rest move", 'B', "DCA", 'C'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.show("ABCD");
        QPushButton* start = page.widgetOf(c.focused)->button();
        start->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return start->hasFocus(); }));

        std::vector<QWidget*> focusedNext;
        const QMetaObject::Connection watch =
            QObject::connect(qApp, &QApplication::focusChanged,
                             [&](QWidget*, QWidget* now) { focusedNext.push_back(now); });
        page.show(c.rows);
        settle();
        QObject::disconnect(watch);

        QWidget* expected = page.widgetOf(c.expected)->button();
        EXPECT_EQ(QApplication::focusWidget(), expected);
        EXPECT_EQ(focusedNext, c.focused == c.expected ? std::vector<QWidget*>{}
                                                       : std::vector<QWidget*>{expected});
    }
}

} // namespace
} // namespace kestrelane
