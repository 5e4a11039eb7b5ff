/*
 * Tests VirtualRows in a scroll area holding 200 one-button rows, checking the rows it reports as
 * shown. After each scroll, those rows must stay in screen order for assistive reading and for
 * Tab. Scrolling a focused row away and back must still leave rows shown.
 */
#include "UiTesting.h"
#include "planner/VirtualRows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace kestrelane {
namespace {

using testing::settle;
using testing::waitUntil;

// A long list of one-button rows in a scroll area, as the Review page holds.
struct LongList {
    LongList() {
        // A fixed 300-pixel height lets 200 rows overflow, so the vertical scroll bar gets a range
        // to move through.
        area.resize(400, 300);
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        rows = new VirtualRows([] { return new QPushButton; }, 10);
        stack->addWidget(rows);
        area.setWidget(content);
        area.setWidgetResizable(true);
        std::vector<VirtualRows::Row> keys;
        for (int i = 0; i < 200; ++i) {
            keys.push_back({Uuid::random(), 0});
        }
        // Each row widget is labelled with its index, so row 7 reads "Row 7".
        rows->setRows(std::move(keys), [](QWidget& row, std::size_t index) {
            static_cast<QPushButton&>(row).setText(QStringLiteral("Row %1").arg(index));
        });
        area.show();
        area.activateWindow();
        // Lets layout and showing finish before any test reads geometry or scroll ranges.
        settle();
    }
    QScrollArea area;
    VirtualRows* rows;
};

TEST(VirtualRows, RowsReadAndTabInTheOrderShownAfterScrolling) {
    LongList list;
    QScrollBar* vertical = list.area.verticalScrollBar();
    ASSERT_GT(vertical->maximum(), 0);
    // Checks at the middle, the bottom, then back at the top.
    for (const int value : {vertical->maximum() / 2, vertical->maximum(), 0}) {
        SCOPED_TRACE(value);
        vertical->setValue(value);
        settle();
        const std::vector<QWidget*> shown = list.rows->shownRows();
        ASSERT_GT(shown.size(), 2u);
        for (std::size_t i = 1; i < shown.size(); ++i) {
            // Shown rows must be strictly top to bottom.
            ASSERT_LT(shown[i - 1]->y(), shown[i]->y());
        }
        std::vector<QObject*> read;
        for (QObject* object : testing::accessibleChildObjects(list.rows)) {
            read.push_back(object);
        }
        // The accessible children must be exactly the shown rows, in the same order.
        EXPECT_EQ(read, std::vector<QObject*>(shown.begin(), shown.end()));
        const std::vector<QWidget*> tabbed = testing::tabChain(shown.front(), 2);
        // Two Tab presses from the first shown row reach the second and third.
        EXPECT_EQ(tabbed, std::vector<QWidget*>(shown.begin() + 1, shown.begin() + 3));
    }
}

TEST(VirtualRows, ScrollingAwayFromTheFocusedRowKeepsTheList) {
    // The focused row is put aside as it leaves the screen; the focus moves
    // on and may scroll the list while it is being placed.
    LongList list;
    QWidget* first = list.rows->shownRows().front();
    first->setFocus();
    // Focus may not arrive at once, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }));
    QScrollBar* vertical = list.area.verticalScrollBar();
    vertical->setValue(vertical->maximum());
    settle();
    vertical->setValue(0);
    settle();
    EXPECT_FALSE(list.rows->shownRows().empty());
}

} // namespace
} // namespace kestrelane
