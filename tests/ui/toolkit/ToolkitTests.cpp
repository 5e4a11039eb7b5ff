#include "UiTesting.h"
#include "toolkit/Card.h"
#include "toolkit/DisclosureGroup.h"
#include "toolkit/DragText.h"
#include "toolkit/Label.h"
#include "toolkit/PageFrame.h"
#include "toolkit/SegmentedPicker.h"
#include "toolkit/Stepper.h"
#include "toolkit/UpdateCoalescer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelane {
namespace {

using testing::settle;

TEST(Label, ShowsMarkupAsTypedAndFollowsThePalette) {
    QWidget parent;
    auto* label =
        new Label(QStringLiteral("<b>Read & write</b>"), TextStyle::body, Tone::secondary, &parent);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<b>Read & write</b>"));

    parent.setPalette(testing::lightPalette());
    const QColor light = label->palette().color(QPalette::WindowText);
    parent.setPalette(testing::darkPalette());
    const QColor dark = label->palette().color(QPalette::WindowText);
    EXPECT_LT(light.lightness(), 100);
    EXPECT_GT(dark.lightness(), 180);
    EXPECT_LT(dark.alphaF(), 1.0f); // secondary: the text colour, fainter
    EXPECT_EQ(mnemonicSafe(QStringLiteral("R&D && more")), QStringLiteral("R&&D &&&& more"));
}

TEST(DragText, PrintsUpperCaseAndParsesOnlyTheStrictForm) {
    const Uuid id = *Uuid::parse("6f9619ff-8b86-d011-b42d-00cf4fc964ff");
    EXPECT_EQ(uuidText(id), QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));

    struct Case {
        const char* text;
        bool parses;
    };
    const Case cases[] = {
        {"6F9619FF-8B86-D011-B42D-00CF4FC964FF", true},
        {"6f9619ff-8b86-d011-b42d-00cf4fc964ff", true},
        {" 6F9619FF-8B86-D011-B42D-00CF4FC964FF", false},
        {"6F9619FF-8B86-D011-B42D-00CF4FC964FF\n", false},
        {"{6F9619FF-8B86-D011-B42D-00CF4FC964FF}", false},
        {"6F9619FF8B86D011B42D00CF4FC964FF", false},
        {"6F9619FF-8B86-D011-B42D-00CF4FC964FG", false},
        {"", false},
        {"Write report", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseUuidText(QString::fromUtf8(c.text)).has_value(), c.parses);
    }
    // A non-ASCII text of 36 characters is no UUID either.
    EXPECT_FALSE(parseUuidText(QString(36, QChar(0x00e9))).has_value());

    std::unique_ptr<QMimeData> data(taskDragData(id));
    EXPECT_EQ(data->text(), uuidText(id));
    EXPECT_EQ(droppedTaskID(data.get()), id);
    QMimeData other;
    other.setText(QStringLiteral("not a task"));
    EXPECT_FALSE(droppedTaskID(&other));
    EXPECT_FALSE(droppedTaskID(nullptr));
}

TEST(UpdateCoalescer, RefreshesOnceAfterManyPublicationsInOneTurn) {
    testing::ViewFixture fixture;
    auto model = fixture.compose();
    int refreshes = 0;
    QObject owner;
    UpdateCoalescer coalescer(
        *model, [&refreshes] { ++refreshes; }, &owner);
    model->setQuickTitle("a");
    model->setDomainInput("b");
    model->setCustomMinutes(30);
    EXPECT_EQ(refreshes, 0); // never inside the model's call
    settle();
    EXPECT_EQ(refreshes, 1);
    model->setQuickTitle("c");
    settle();
    EXPECT_EQ(refreshes, 2);
}

TEST(UpdateCoalescer, StopsWithItsOwner) {
    testing::ViewFixture fixture;
    auto model = fixture.compose();
    int refreshes = 0;
    auto owner = std::make_unique<QObject>();
    new UpdateCoalescer(
        *model, [&refreshes] { ++refreshes; }, owner.get());
    model->setQuickTitle("a");
    owner.reset(); // a page closed in the same turn
    settle();
    EXPECT_EQ(refreshes, 0);
}

TEST(SegmentedPicker, ReportsOnlyTheUsersChoice) {
    SegmentedPicker picker(
        QStringLiteral("Duration"),
        {QStringLiteral("25 min"), QStringLiteral("1 hour"), QStringLiteral("Drag & drop")});
    QSignalSpy activated(&picker, &SegmentedPicker::activated);
    picker.setCurrentIndex(1);
    EXPECT_EQ(picker.currentIndex(), 1);
    EXPECT_EQ(activated.count(), 0);

    QTest::mouseClick(picker.segment(2), Qt::LeftButton);
    EXPECT_EQ(picker.currentIndex(), 2);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.front().front().toInt(), 2);
    EXPECT_EQ(picker.segment(2)->accessibleName(), QStringLiteral("Drag & drop"));
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Duration"));

    picker.setCurrentIndex(-1);
    EXPECT_EQ(picker.currentIndex(), -1);
}

TEST(Stepper, StepsIntoTheRangeAndStopsAtItsEnds) {
    struct Case {
        int start;
        int up;   // after one step up (start when the button is disabled)
        int down; // after one step down
    };
    // Range 5 to 720, step 5, as the estimate of the task editor.
    const Case cases[] = {
        {25, 30, 20}, {5, 10, 5}, {720, 720, 715}, {0, 5, 0}, {1440, 1440, 720}, {7, 12, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Stepper stepper(5, 720, 5,
                        [](int v) { return QString::number(v) + QStringLiteral(" min"); });
        QSignalSpy changed(&stepper, &Stepper::valueChanged);
        stepper.setValue(c.start);
        EXPECT_EQ(stepper.label()->text(), QString::number(c.start) + QStringLiteral(" min"));
        EXPECT_EQ(changed.count(), 0);
        stepper.stepUp();
        EXPECT_EQ(stepper.value(), c.up);
        EXPECT_EQ(changed.count(), c.up == c.start ? 0 : 1);
        stepper.setValue(c.start);
        stepper.stepDown();
        EXPECT_EQ(stepper.value(), c.down);
    }
}

TEST(DisclosureGroup, StartsCollapsedAndTogglesItsContent) {
    QWidget window;
    auto* group = new DisclosureGroup(QStringLiteral("Completed (2)"), &window);
    auto* row = new QLabel(QStringLiteral("row"));
    group->contentLayout()->addWidget(row);
    window.show();
    EXPECT_FALSE(group->isExpanded());
    EXPECT_FALSE(row->isVisible());
    QSignalSpy changed(group, &DisclosureGroup::expandedChanged);
    QTest::mouseClick(group->header(), Qt::LeftButton);
    EXPECT_TRUE(group->isExpanded());
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(changed.count(), 1);
    group->setTitle(QStringLiteral("Completed (3)"));
    EXPECT_EQ(group->header()->accessibleName(), QStringLiteral("Completed (3)"));
    EXPECT_TRUE(group->isExpanded()); // a new title keeps the state
}

// A page frame of the standard style with a header and one card of a fixed
// content size, at a given width.
struct FramedCard {
    explicit FramedCard(int width, bool expands = false) {
        frame.addChild(new PageHeader(QStringLiteral("Blocking"), QStringLiteral("Subtitle")));
        card = new Card;
        card->setExpandsToWidth(expands);
        content = new QWidget;
        content->setFixedSize(200, 50);
        card->contentLayout()->addWidget(content);
        frame.addChild(card);
        frame.resize(width, 600);
        frame.show();
        settle();
    }
    QRect columnRect() const {
        QWidget* column =
            frame.widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).front();
        return column->geometry();
    }
    PageFrame frame;
    Card* card;
    QWidget* content;
};

TEST(PageFrame, CentresAColumnOfItsMaximumWidth) {
    FramedCard wide(1200);
    const QRect column = wide.columnRect();
    EXPECT_EQ(column.width(), 760);
    const int right = wide.frame.viewport()->width() - column.right() - 1;
    EXPECT_NEAR(column.left(), right, 1);
    // The card keeps its content's size plus the padding, at the leading edge.
    EXPECT_EQ(wide.card->size(), QSize(200 + 44, 50 + 44));
    EXPECT_EQ(wide.card->x(), 32);
}

TEST(PageFrame, GivesANarrowAreaTheWholeWidthWithoutHorizontalScrolling) {
    FramedCard narrow(500, /*expands=*/true);
    EXPECT_EQ(narrow.columnRect().width(), narrow.frame.viewport()->width());
    EXPECT_EQ(narrow.card->width(), narrow.frame.viewport()->width() - 64);
    EXPECT_FALSE(narrow.frame.horizontalScrollBar()->isVisible());
}

TEST(PageFrame, TodaysBackgroundFadesFromTheWindowToTheAccent) {
    PageFrame frame(PageFrameStyle::today());
    frame.setPalette(testing::lightPalette());
    frame.resize(800, 600);
    frame.show();
    settle();
    const QImage image = frame.viewport()->grab().toImage();
    const QPalette& palette = frame.palette();
    const QColor window = palette.color(QPalette::Window);
    const QColor bottom = blend(window, toneColor(Tone::accent, palette), 0.05);
    EXPECT_EQ(image.pixelColor(5, 0).rgb(), window.rgb());
    const QColor last = image.pixelColor(5, image.height() - 1);
    EXPECT_NEAR(last.red(), bottom.red(), 2);
    EXPECT_NEAR(last.blue(), bottom.blue(), 2);
    EXPECT_NE(last.rgb(), window.rgb());
}

TEST(PageFrame, ScrollsTallContentWithItsHeader) {
    PageFrame frame;
    auto* header = new PageHeader(QStringLiteral("Data Safety"), QStringLiteral("Backups"));
    frame.addChild(header);
    for (int i = 0; i < 12; ++i) {
        auto* block = new QWidget;
        block->setFixedHeight(120);
        frame.addChild(block);
    }
    frame.resize(800, 500);
    frame.show();
    settle();
    EXPECT_GT(frame.verticalScrollBar()->maximum(), 0);
    frame.verticalScrollBar()->setValue(frame.verticalScrollBar()->maximum());
    EXPECT_LT(header->mapTo(&frame, QPoint(0, 0)).y(), 0); // not pinned
    EXPECT_EQ(header->title()->font().weight(), QFont::Bold);
    EXPECT_GT(header->title()->font().pointSizeF(), header->subtitle()->font().pointSizeF() * 1.8);
}

} // namespace
} // namespace kestrelane
