/*
 * These tests drive RowListView, KeyedListModel, TextWidths and TabularText. An Item row type and
 * an ItemDelegate supply rows of known heights, texts and two end controls. Page puts a list of
 * those rows in a scrolling window between two buttons. The tests then check what the list does
 * through accessibility interfaces, key clicks, mouse events and the signals the model emits when
 * setRows replaces its rows. The last two tests compare TextWidths line counts with ClampedText,
 * and TabularText widths and drawing with the plain font.
 */
#include "tests/ui/UiTesting.h"
#include "ui/toolkit/ClampedText.h"
#include "ui/toolkit/KeyedRows.h"
#include "ui/toolkit/RowListView.h"
#include "ui/toolkit/TabularText.h"
#include "ui/toolkit/TextStyle.h"
#include "ui/toolkit/TextWidths.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace kestrelane {
namespace {

using testing::settle;
using testing::waitUntil;

// The row type the model holds. key() is what setRows matches rows by, so a row with the same id
// but other fields counts as the same row, changed. The defaulted operator== compares id, title
// and height, which the tests use when checking model.rows().
struct Item {
    Uuid id;
    QString title;
    // rowHeight returns this value, so one list can hold rows of mixed heights.
    int height = 30;

    const Uuid& key() const { return id; }
    const QString& name() const { return title; }
    bool operator==(const Item&) const = default;
};

using Items = KeyedListModel<Item>;

// Rows of a title, with "Remove <title>" and a "More" menu at the far end.
class ItemDelegate final : public RowDelegate {
public:
    // The 10 given to RowDelegate is the gap between rows: heightForWidth in the height test sums
    // one 10 between each pair of rows.
    explicit ItemDelegate(QObject* parent) : RowDelegate(10, parent) {}

    // Ignores the second argument; a row's height depends only on its Item.
    int rowHeight(const QModelIndex& index, int) const override { return item(index).height; }
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const State& state) const override {
        // Counts every paint, so the first test can check that only rows near the screen get
        // drawn.
        ++painted;
        painter.drawText(option.rect, item(index).title);
        // A focused row gets an outline one pixel inside its rect.
        if (state.focused) {
            painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
    // These texts become the row's first accessible children, as StaticText, ahead of the
    // controls.
    QStringList rowTexts(const QModelIndex& index) const override {
        return {item(index).title, QStringLiteral("note")};
    }
    // Names the accessible action that emits rowPressed for the row.
    QString rowAction(const QModelIndex&) const override { return QStringLiteral("Open"); }
    // Control 0 is a plain button; control 1 has the flag set and shows as a ButtonMenu with a
    // popup, which opens on press rather than release.
    std::vector<RowControl> rowControls(const QModelIndex& index) const override {
        return {{QStringLiteral("Remove ") + item(index).title, false},
                {QStringLiteral("More"), true}};
    }
    QRect controlRect(const QStyleOptionViewItem& row, const QModelIndex&,
                      int control) const override {
        // Both controls sit in the last 60 pixels of the row. Control 0 starts at right - 60 and
        // control 1 at right - 30, each 26 by 20, 2 pixels below the row's top. For a row whose
        // right edge is 379 that gives x 319 to 344 and 349 to 374.
        return {row.rect.right() - 60 + 30 * control, row.rect.top() + 2, 26, 20};
    }

    // Mutable because paintRow is const.
    mutable int painted = 0;

private:
    // Casts the index's model to Items, so this delegate works only with indexes from an Items
    // model.
    static const Item& item(const QModelIndex& index) {
        return static_cast<const Items*>(index.model())->rowAt(index.row());
    }
};

// Makes count rows titled "Item 0" up to "Item count-1", all of one height, each keyed by its own
// Uuid::random(). Rows from separate calls therefore count as new rows to setRows.
std::vector<Item> items(int count, int height = 30) {
    std::vector<Item> made;
    for (int i = 0; i < count; ++i) {
        made.push_back({Uuid::random(), QStringLiteral("Item %1").arg(i), height});
    }
    return made;
}

// A long list in a page that scrolls, with a button before it.
struct Page {
    // The list sits between a "Before" and an "After" button in a 400 by 300 scroll area, and a
    // trailing stretch takes the spare height. The window is shown and activated before settle()
    // so focus tests start in an active window.
    explicit Page(std::vector<Item> shown) {
        area.resize(400, 300);
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        before = new QPushButton(QStringLiteral("Before"));
        stack->addWidget(before);
        list = new RowListView;
        // The model and delegate are parented to the list, so the list frees them; Page's pointers
        // to them do not own anything.
        model = new Items(list);
        delegate = new ItemDelegate(list);
        list->setRows(model, delegate);
        list->setAccessibleName(QStringLiteral("Items"));
        model->setRows(std::move(shown));
        stack->addWidget(list);
        after = new QPushButton(QStringLiteral("After"));
        stack->addWidget(after);
        stack->addStretch(1);
        area.setWidget(content);
        // With widgetResizable the content follows the area's width, and the list takes its full
        // height from its rows. The page scrolls, not the list.
        area.setWidgetResizable(true);
        area.show();
        area.activateWindow();
        settle();
    }

    // Queries the list's interface afresh on every call. Tests compare these pointers to check
    // that a row keeps one interface.
    QAccessibleInterface* row(int index) const {
        return QAccessible::queryAccessibleInterface(list)->child(index);
    }
    QModelIndex index(int row) const { return model->index(row, 0); }

    QScrollArea area;
    QPushButton* before;
    QPushButton* after;
    RowListView* list;
    Items* model;
    ItemDelegate* delegate;
};

// Rows of 30 with gaps of 10 step by 40, so a 300-pixel window with a button above the list shows
// well under ten rows. That bounds onScreen to 3 through 10 and keeps paints below 60.
TEST(RowListView, AssistiveTechnologyFindsEveryRowDrawnOrNot) {
    Page page(items(200));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page.list);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Items"));
    ASSERT_EQ(list->childCount(), 200);
    // Only the rows on screen were drawn; every one is there all the same,
    // those off screen saying so.
    EXPECT_LT(page.delegate->painted, 60);
    int onScreen = 0;
    for (int i = 0; i < 200; ++i) {
        QAccessibleInterface* row = list->child(i);
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Item %1").arg(i));
        EXPECT_EQ(list->indexOfChild(row), i);
        EXPECT_EQ(row->parent(), list);
        // Rows off screen report offscreen but never invisible, so a screen reader still lists
        // them.
        EXPECT_FALSE(row->state().invisible);
        onScreen += row->state().offscreen ? 0 : 1;
    }
    EXPECT_FALSE(list->child(0)->state().offscreen);
    EXPECT_TRUE(list->child(199)->state().offscreen);
    EXPECT_GE(onScreen, 3);
    EXPECT_LE(onScreen, 10);

    // A row's texts, then its controls, which a screen reader presses.
    QAccessibleInterface* last = list->child(199);
    EXPECT_EQ(testing::accessibleNames(last),
              (QStringList{"Item 199", "note", "Remove Item 199", "More"}));
    EXPECT_EQ(last->child(0)->role(), QAccessible::StaticText);
    // Child 2 is the first control, because the row's two texts come first.
    QAccessibleInterface* remove = last->child(2);
    EXPECT_EQ(remove->role(), QAccessible::Button);
    EXPECT_EQ(last->indexOfChild(remove), 2);
    EXPECT_EQ(last->child(3)->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(last->child(3)->state().hasPopup);
    QSignalSpy controls(page.list, &RowListView::controlPressed);
    QSignalSpy rows(page.list, &RowListView::rowPressed);
    EXPECT_TRUE(testing::doAccessibleAction(remove, QAccessibleActionInterface::pressAction()));
    ASSERT_EQ(controls.size(), 1);
    EXPECT_EQ(controls[0][0].value<QModelIndex>().row(), 199);
    // The second argument of controlPressed is the control number, here 0 for "Remove".
    EXPECT_EQ(controls[0][1].toInt(), 0);
    EXPECT_TRUE(testing::doAccessibleAction(last, QStringLiteral("Open")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].value<QModelIndex>().row(), 199);

    // "SetFocus" brings the row on screen with the keyboard focus.
    EXPECT_TRUE(testing::doAccessibleAction(last, QAccessibleActionInterface::setFocusAction()));
    // Focus arrives through events, so the test waits for it before checking.
    ASSERT_TRUE(waitUntil([&] { return page.list->hasFocus(); }));
    settle();
    EXPECT_EQ(page.list->currentIndex().row(), 199);
    EXPECT_FALSE(last->state().offscreen);
    EXPECT_TRUE(last->state().focused);
    EXPECT_EQ(list->focusChild(), last);
    // Row 0 is now off screen because the page scrolled down to row 199.
    EXPECT_TRUE(list->child(0)->state().offscreen);
}

TEST(RowListView, RowsChangeInPlaceKeepingWhatViewsKnowOfThem) {
    Page page(items(5));
    const std::vector<Item> before = page.model->rows();
    QAccessibleInterface* third = page.row(2);
    // A part of -1 focuses the row itself rather than one of its controls.
    page.list->focusRow(2, -1, Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return page.list->hasFocus(); }));

    struct Case {
        const char* name;
        std::vector<int> order; // of the rows before; -1: a new row
        int expectedCurrent;    // the row the third row is at afterwards
    };
    // Each order lists positions in before, and expectedCurrent is where the old third row ends
    // up. For {-1, 0, -1, 2, -1, 4}, old row 2 sits at index 3.
    const Case cases[] = {
        {"unchanged", {0, 1, 2, 3, 4}, 2},        {"the first removed", {1, 2, 3, 4}, 1},
        {"reversed", {4, 3, 2, 1, 0}, 2},         {"new rows around it", {-1, 0, -1, 2, -1, 4}, 3},
        {"moved to the end", {0, 1, 3, 4, 2}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the original five rows with the third focused. The ASSERT also
        // shows that restoring them left the third row's interface in place.
        page.model->setRows(before);
        page.list->focusRow(2, -1, Qt::OtherFocusReason);
        ASSERT_EQ(page.row(2), third);
        QSignalSpy resets(page.model, &QAbstractItemModel::modelReset);
        std::vector<Item> next;
        for (const int from : c.order) {
            // A negative entry adds a fresh Item with a key the model has not seen.
            next.push_back(from < 0 ? items(1).front() : before[static_cast<std::size_t>(from)]);
        }
        page.model->setRows(next);
        // No modelReset: setRows updates rows in place by key instead of resetting the model.
        EXPECT_EQ(resets.size(), 0);
        ASSERT_EQ(page.model->rowCount(), static_cast<int>(next.size()));
        for (std::size_t i = 0; i < next.size(); ++i) {
            EXPECT_EQ(page.model->rowAt(static_cast<int>(i)), next[i]);
            EXPECT_EQ(page.model->rowOf(next[i].id), static_cast<int>(i));
        }
        // The row keeps its interface and the focus, wherever it went.
        EXPECT_EQ(page.list->currentIndex().row(), c.expectedCurrent);
        EXPECT_EQ(page.row(c.expectedCurrent), third);
        EXPECT_TRUE(third->state().focused);
    }

    // A row whose text changed is told as changed; a row that goes takes
    // its interface along.
    std::vector<Item> renamed = before;
    // Same key, new title: setRows reports one dataChanged spanning only row 1.
    renamed[1].title = QStringLiteral("Renamed");
    QSignalSpy changed(page.model, &QAbstractItemModel::dataChanged);
    page.model->setRows(renamed);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 1);
    EXPECT_EQ(page.row(1)->text(QAccessible::Name), QStringLiteral("Renamed"));
    // After row 2 goes, looking up its unique id gives null, so its interface was deleted along
    // with the row.
    const QAccessible::Id gone = QAccessible::uniqueId(page.row(2));
    page.model->setRows({before[0], before[1]});
    EXPECT_EQ(QAccessible::accessibleInterface(gone), nullptr);
    // A repeated key shows once.
    page.model->setRows({before[0], before[0], before[3]});
    // Two rows with before[0]'s key collapse to one, leaving 2 rows.
    EXPECT_EQ(page.model->rowCount(), 2);
}

TEST(RowListView, IsAsTallAsItsRowsAndLeavesScrollingToThePage) {
    std::vector<Item> rows = items(3, 40);
    rows[1].height = 70;
    Page page(rows);
    // Three rows of 40, 70 and 40 with two gaps of 10 give 170; row 2's top is 40 + 10 + 70 = 120.
    EXPECT_EQ(page.list->heightForWidth(300), 40 + 10 + 70 + 10 + 40);
    EXPECT_EQ(page.list->height(), 170);
    EXPECT_EQ(page.list->visualRect(page.index(2)).top(), 40 + 10 + 70);

    page.model->setRows(items(100, 40));
    settle();
    QScrollBar* page_ = page.area.verticalScrollBar();
    // 100 rows of 40 with 99 gaps of 10 make 4990 pixels. The list's own scroll bar has no range,
    // so all of that scrolling falls to the page's bar.
    EXPECT_EQ(page.list->height(), 100 * 40 + 99 * 10);
    EXPECT_EQ(page.list->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(page_->maximum(), 4000);
    // Moving through the rows scrolls the page to the current one.
    page.list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return page.list->hasFocus(); }));
    QTest::keyClick(page.list, Qt::Key_End);
    settle();
    EXPECT_EQ(page.list->currentIndex().row(), 99);
    EXPECT_GT(page_->value(), 4000);
    EXPECT_TRUE(page.list->isOnScreen(page.index(99)));
    QTest::keyClick(page.list, Qt::Key_PageUp);
    settle();
    // A page is the part of the page on screen: about six rows of 50.
    EXPECT_GE(page.list->currentIndex().row(), 92);
    EXPECT_LE(page.list->currentIndex().row(), 95);
    QTest::keyClick(page.list, Qt::Key_Home);
    settle();
    EXPECT_TRUE(page.list->isOnScreen(page.index(0)));
    EXPECT_FALSE(page.list->isOnScreen(page.index(99)));
}

TEST(RowListView, KeysMoveBetweenRowsAndTheirControlsAndPressThem) {
    Page page(items(3));
    QSignalSpy rows(page.list, &RowListView::rowPressed);
    QSignalSpy controls(page.list, &RowListView::controlPressed);
    // One stop: Tab from the button before it lands on the first row.
    const std::vector<QWidget*> tabbed = testing::tabChain(page.before, 1);
    ASSERT_EQ(tabbed, std::vector<QWidget*>{page.list});
    EXPECT_EQ(page.list->currentIndex().row(), 0);
    EXPECT_EQ(page.list->focusedPart(), -1);

    struct Step {
        Qt::Key key;
        int row;
        int part;
        int rowPresses;
        int controlPresses;
    };
    // Each step gives the key, then the row and part it leaves focused, then the running totals of
    // row and control presses. Return, Enter and Space press the row when part is -1 and press the
    // control otherwise. Up and Down keep the part across rows. Right stops at the last control,
    // Down on the menu control presses it, and Backtab from control 0 returns to the row itself.
    const Step steps[] = {
        {Qt::Key_Return, 0, -1, 1, 0}, {Qt::Key_Enter, 0, -1, 2, 0},   {Qt::Key_Space, 0, -1, 3, 0},
        {Qt::Key_Down, 1, -1, 3, 0},   {Qt::Key_Tab, 1, 0, 3, 0},      {Qt::Key_Return, 1, 0, 3, 1},
        {Qt::Key_Down, 2, 0, 3, 1},    {Qt::Key_Right, 2, 1, 3, 1},    {Qt::Key_Right, 2, 1, 3, 1},
        {Qt::Key_Down, 2, 1, 3, 2}, // opens "More"
        {Qt::Key_Left, 2, 0, 3, 2},    {Qt::Key_Backtab, 2, -1, 3, 2}, {Qt::Key_Up, 1, -1, 3, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(static_cast<int>(step.key));
        QTest::keyClick(page.list, step.key);
        EXPECT_EQ(page.list->currentIndex().row(), step.row);
        EXPECT_EQ(page.list->focusedPart(), step.part);
        EXPECT_EQ(rows.size(), step.rowPresses);
        EXPECT_EQ(controls.size(), step.controlPresses);
        ASSERT_TRUE(page.list->hasFocus());
    }
    // Through the last control, Tab leaves the list; Shift+Tab into it
    // lands on the last control.
    QTest::keyClick(page.list, Qt::Key_Tab);
    QTest::keyClick(page.list, Qt::Key_Tab);
    QTest::keyClick(page.list, Qt::Key_Tab);
    ASSERT_TRUE(page.after->hasFocus());
    // Shift+Tab back into the list lands on control 1, the last one.
    QTest::keyClick(page.after, Qt::Key_Backtab);
    ASSERT_TRUE(page.list->hasFocus());
    EXPECT_EQ(page.list->focusedPart(), 1);
    // The control with the focus is the list's focused child.
    QAccessibleInterface* row = page.row(page.list->currentIndex().row());
    // Child 3 is "More": two texts, then controls 0 and 1.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page.list)->focusChild(), row->child(3));
    EXPECT_TRUE(row->child(3)->state().focused);
    EXPECT_FALSE(row->state().focused);
}

TEST(RowListView, ClicksPressTheRowOrTheControlUnderThePointer) {
    Page page(items(3));
    QSignalSpy rows(page.list, &RowListView::rowPressed);
    QSignalSpy controls(page.list, &RowListView::controlPressed);
    QWidget* viewport = page.list->viewport();
    const QRect second = page.list->visualRect(page.index(1));
    const QRect remove = page.list->controlRect(page.index(1), 0);
    const QRect more = page.list->controlRect(page.index(1), 1);

    // 12 pixels in from the row's top left is clear of the controls, which sit at the right end,
    // so the click presses the row.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, second.topLeft() + QPoint(12, 12));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].value<QModelIndex>().row(), 1);
    // A button presses on release, over it.
    QTest::mousePress(viewport, Qt::LeftButton, {}, remove.center());
    EXPECT_EQ(controls.size(), 0);
    // While the button is held, rowState records which control is pressed; controlPressed waits
    // for the release.
    EXPECT_EQ(page.list->rowState(page.index(1)).pressedControl, 0);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, remove.center());
    ASSERT_EQ(controls.size(), 1);
    EXPECT_EQ(controls[0][1].toInt(), 0);
    // A menu opens on the press.
    QTest::mousePress(viewport, Qt::LeftButton, {}, more.center());
    ASSERT_EQ(controls.size(), 2);
    EXPECT_EQ(controls[1][1].toInt(), 1);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, more.center());
    EXPECT_EQ(controls.size(), 2);
    EXPECT_EQ(rows.size(), 1);
    // The gap between rows takes no click.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(12, second.top() + 4));
    EXPECT_EQ(rows.size(), 1);

    // The menu a control opened is its child while it is open.
    QMenu menu;
    menu.addAction(QStringLiteral("First"));
    page.list->setOpenMenu(page.index(1), 1, &menu);
    QAccessibleInterface* control = page.row(1)->child(3);
    EXPECT_EQ(control->childCount(), 0);
    menu.popup(QCursor::pos());
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    EXPECT_TRUE(control->state().expanded);
    ASSERT_EQ(control->childCount(), 1);
    EXPECT_EQ(control->child(0)->object(), &menu);
    menu.hide();
    EXPECT_EQ(control->childCount(), 0);
}

TEST(KeyedListModel, SignalsOnlyWhatChanged) {
    Items model;
    const std::vector<Item> rows = items(4);
    model.setRows(rows);
    struct Case {
        const char* name;
        std::vector<int> order;
        int removed;
        int inserted;
        int layouts;
    };
    // Counts of rowsRemoved, rowsInserted and layoutChanged signals for each change. A removal or
    // insertion of adjacent rows comes as one signal, so replacing all four rows with two new ones
    // gives one of each. A reorder of kept rows gives layoutChanged instead of removals and
    // insertions.
    const Case cases[] = {
        {"nothing", {0, 1, 2, 3}, 0, 0, 0},
        {"one gone", {0, 2, 3}, 1, 0, 0},
        {"one added at the end", {0, 1, 2, 3, -1}, 0, 1, 0},
        {"two swapped", {1, 0, 2, 3}, 0, 0, 1},
        {"all new", {-1, -1}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restoring the four rows before the spies are made keeps that restore out of the counts.
        model.setRows(rows);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        std::vector<Item> next;
        for (const int from : c.order) {
            next.push_back(from < 0 ? items(1).front() : rows[static_cast<std::size_t>(from)]);
        }
        model.setRows(next);
        EXPECT_EQ(removed.size(), c.removed);
        EXPECT_EQ(inserted.size(), c.inserted);
        EXPECT_EQ(layouts.size(), c.layouts);
        EXPECT_EQ(model.rows(), next);
    }
}

// TextWidths::lineCount must agree with ClampedText for every text, at widths 20, 27 and so on up
// to 419 (58 widths), with at most 1, 2 or 3 lines.
TEST(TextWidths, CountsTheLinesClampedTextLaysOut) {
    const QFont font = textStyleFont(TextStyle::body);
    TextWidths widths(font);
    // The texts include escaped non-ASCII strings, a tab, a newline and a run of 120 'w' with no
    // break.
    const QString texts[] = {
        QStringLiteral("Write report"),
        QStringLiteral("Write the quarterly report for the board and the investors"),
        QStringLiteral("AVAWAY ffi fl Ta Te To Yo"),
        QStringLiteral("\u00C9t\u00E9 \u00E0 Z\u00FCrich \u2013 \u201Cquoted\u201D \u2026"),
        QStringLiteral(
            "\u041F\u043B\u0430\u043D \u043D\u0430 \u043D\u0435\u0434\u0435\u043B\u044E"),
        QStringLiteral("\u4F1A\u8BAE\u7EAA\u8981\u548C\u5B63\u5EA6\u62A5\u544A"),
        QStringLiteral("\u0643\u062A\u0627\u0628\u0629 \u0627\u0644\u062A\u0642\u0631\u064A\u0631"),
        QStringLiteral("Cafe\u0301 with combining marks"),
        QStringLiteral("Emoji \U0001F600 in a title"),
        QStringLiteral("Tab\there"),
        QStringLiteral("Two\nlines"),
        QString(120, QLatin1Char('w')),
    };
    for (const QString& text : texts) {
        for (int width = 20; width <= 420; width += 7) {
            for (const int lines : {1, 2, 3}) {
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width) + ", at most " +
                             std::to_string(lines));
                ASSERT_EQ(widths.lineCount(text, width, lines),
                          ClampedText(text, font, width, lines).lineCount());
            }
        }
    }
}

// TabularText advances every digit by the widest digit's advance and every other character by its
// own.
TEST(TabularText, SetsEveryDigitInTheWidestDigitsCell) {
    const TabularText tabular(textStyleFont(TextStyle::caption));
    const QFontMetricsF metrics(tabular.font());
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    }
    const qreal colon = metrics.horizontalAdvance(QLatin1Char(':'));
    // Times of equal length line up, whatever their digits.
    EXPECT_DOUBLE_EQ(tabular.width(QStringLiteral("01:11:11")), 6 * widest + 2 * colon);
    EXPECT_DOUBLE_EQ(tabular.width(QStringLiteral("08:48:00")),
                     tabular.width(QStringLiteral("11:11:11")));
    // Two digits at the widest advance plus the 'm' at its own.
    EXPECT_DOUBLE_EQ(tabular.width(QStringLiteral("25m")),
                     2 * widest + metrics.horizontalAdvance(QLatin1Char('m')));

    // Drawn in the font given, not another face: each glyph as the font
    // draws it.
    QImage drawn(200, 40, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setPen(Qt::black);
        // A digit is drawn centred in its widest-digit cell. For "1" that shifts it right by
        // (widest - advance of '1') / 2, which is what the expected image does by hand with
        // tabular.font().
        tabular.draw(painter, QPointF(2, 30), QStringLiteral("1"));
    }
    QImage expected(200, 40, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setPen(Qt::black);
        painter.setFont(tabular.font());
        painter.drawText(
            QPointF(2 + (widest - metrics.horizontalAdvance(QLatin1Char('1'))) / 2, 30),
            QStringLiteral("1"));
    }
    // QImage equality compares pixels, so any other face or offset would fail.
    EXPECT_EQ(drawn, expected);
}

} // namespace
} // namespace kestrelane
