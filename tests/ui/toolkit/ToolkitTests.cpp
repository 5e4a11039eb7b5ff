/*
 * Exercises the toolkit's widgets as a user or assistive technology would. Labels show text
 * literally and recolour when the palette changes. Drag data round-trips task UUIDs and accepts
 * only the strict form. The update coalescer refreshes once per turn and never after its owner
 * goes. The segmented picker, stepper and disclosure group report each change once and expose
 * standard accessible roles and actions. Screen order, the focus ring and the page frame's column,
 * padding, gradient and scrolling are checked on shown windows. Each test builds its own widgets,
 * so none depends on another.
 */
#include "tests/ui/UiTesting.h"
#include "ui/toolkit/Card.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/DragText.h"
#include "ui/toolkit/FocusRing.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/PageFrame.h"
#include "ui/toolkit/ScreenOrder.h"
#include "ui/toolkit/SegmentedPicker.h"
#include "ui/toolkit/Stepper.h"
#include "ui/toolkit/UpdateCoalescer.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFocusFrame>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrelane {
namespace {

using testing::settle;

// The label is built in plain-text mode, so markup and the ampersand appear as typed.
TEST(Label, ShowsMarkupAsTypedAndFollowsThePalette) {
    QWidget parent;
    auto* label =
        new Label(QStringLiteral("<b>Read & write</b>"), TextStyle::body, Tone::secondary, &parent);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("<b>Read & write</b>"));

    // Setting the parent's palette reaches the child label, which recomputes its text colour from
    // the new palette.
    parent.setPalette(testing::lightPalette());
    const QColor light = label->palette().color(QPalette::WindowText);
    parent.setPalette(testing::darkPalette());
    const QColor dark = label->palette().color(QPalette::WindowText);
    EXPECT_LT(light.lightness(), 100);
    EXPECT_GT(dark.lightness(), 180);
    // Only the dark case is checked for translucency: the secondary tone there is the text colour
    // with alpha below one.
    EXPECT_LT(dark.alphaF(), 1.0f); // secondary: the text colour, fainter
    // Each ampersand is doubled, so "&D" becomes "&&D" and "&&" becomes "&&&&". No character is
    // then read as a mnemonic marker.
    EXPECT_EQ(mnemonicSafe(QStringLiteral("R&D && more")), QStringLiteral("R&&D &&&& more"));
}

TEST(DragText, PrintsUpperCaseAndParsesOnlyTheStrictForm) {
    // The literal is well formed, so dereferencing the parsed optional is valid.
    const Uuid id = *Uuid::parse("6f9619ff-8b86-d011-b42d-00cf4fc964ff");
    // Printed text is always upper case, whatever the case of the parsed input.
    EXPECT_EQ(uuidText(id), QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));

    struct Case {
        const char* text;
        bool parses;
    };
    // Only the 36-character hyphenated form is accepted, in either case. Padding, a trailing
    // newline, braces, missing hyphens, a non-hex digit, an empty string or plain text are all
    // rejected.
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

    // The test takes ownership of the returned mime data through unique_ptr.
    std::unique_ptr<QMimeData> data(taskDragData(id));
    EXPECT_EQ(data->text(), uuidText(id));
    // A round trip: the drag text is the printed UUID, and reading it back yields the same id.
    EXPECT_EQ(droppedTaskID(data.get()), id);
    QMimeData other;
    other.setText(QStringLiteral("not a task"));
    // Text that is not a UUID gives an empty result, and a null mime pointer is accepted and gives
    // empty too.
    EXPECT_FALSE(droppedTaskID(&other));
    EXPECT_FALSE(droppedTaskID(nullptr));
}

// Any object's signal stands for the model's publications here: the toolkit
// does not know the model.
TEST(UpdateCoalescer, RefreshesOnceAfterManyPublicationsInOneTurn) {
    // Three emissions in one turn must lead to a single refresh, run only after the event loop
    // processes pending work.
    QObject source;
    int refreshes = 0;
    QObject owner;
    UpdateCoalescer coalescer(
        &source, &QObject::objectNameChanged, [&refreshes] { ++refreshes; }, &owner);
    source.setObjectName(QStringLiteral("a"));
    source.setObjectName(QStringLiteral("b"));
    source.setObjectName(QStringLiteral("c"));
    // The refresh is deferred, so it never re-enters code that is still emitting.
    EXPECT_EQ(refreshes, 0); // never inside the publisher's call
    settle();
    EXPECT_EQ(refreshes, 1);
    // A new emission in a later turn schedules a new refresh.
    source.setObjectName(QStringLiteral("d"));
    settle();
    EXPECT_EQ(refreshes, 2);
}

// The coalescer is heap-allocated and tied to owner.
TEST(UpdateCoalescer, StopsWithItsOwner) {
    QObject source;
    int refreshes = 0;
    auto owner = std::make_unique<QObject>();
    new UpdateCoalescer(
        &source, &QObject::objectNameChanged, [&refreshes] { ++refreshes; }, owner.get());
    source.setObjectName(QStringLiteral("a"));
    // The owner is destroyed after an emission but before the deferred refresh could run.
    owner.reset(); // a page closed in the same turn
    settle();
    // The pending refresh is dropped along with the owner.
    EXPECT_EQ(refreshes, 0);
}

TEST(SegmentedPicker, ReportsEveryChangeOfTheChoiceWhoeverMadeIt) {
    QWidget window;
    auto* picker = new SegmentedPicker(
        QStringLiteral("Duration"),
        {QStringLiteral("25 min"), QStringLiteral("1 hour"), QStringLiteral("Drag & drop")},
        &window);
    window.show();
    QSignalSpy changed(picker, &SegmentedPicker::valueChanged);
    // -2 marks "no emission yet", kept distinct from -1, which the picker reports when no segment
    // is chosen.
    const auto last = [&] { return changed.isEmpty() ? -2 : changed.back().front().toInt(); };

    picker->setCurrentIndex(1);
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(last(), 1);
    // Setting the index it already has emits nothing.
    picker->setCurrentIndex(1); // no change, no report
    EXPECT_EQ(changed.count(), 1);

    // A click turns one segment off and another on, yet valueChanged fires once, with the new
    // index.
    QTest::mouseClick(picker->segment(2), Qt::LeftButton);
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_EQ(changed.count(), 2); // once, although two segments toggled
    EXPECT_EQ(last(), 2);

    // A screen reader's toggle, which never clicks.
    ASSERT_TRUE(testing::doAccessibleAction(picker->segment(0),
                                            QAccessibleActionInterface::toggleAction()));
    // A toggle through the accessibility interface changes the choice and reports it, just like a
    // click.
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(last(), 0);

    // -1 clears the choice, and the clearing is reported as a change.
    picker->setCurrentIndex(-1);
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(last(), -1);
    // Accessible names keep the single ampersand literal, unlike text that would be read for
    // mnemonics.
    EXPECT_EQ(picker->segment(2)->accessibleName(), QStringLiteral("Drag & drop"));
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Duration"));
}

TEST(SegmentedPicker, IsOneGroupOfRadioButtonsForAssistiveTechnology) {
    QWidget window;
    auto* picker = new SegmentedPicker(
        QStringLiteral("Mode"), {QStringLiteral("Flexible"), QStringLiteral("Strict")}, &window);
    picker->setCurrentIndex(0);
    window.show();

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(picker);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Mode"));
    EXPECT_EQ(testing::accessibleChildNames(picker),
              (QStringList{QStringLiteral("Flexible"), QStringLiteral("Strict")}));

    // Indexes the picker's accessible children, which are its segments, in order.
    const auto segment = [&](int index) { return group->child(index); };
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(segment(0)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(segment(0)->state().checked);
    EXPECT_TRUE(segment(0)->state().selected);
    EXPECT_FALSE(segment(1)->state().checked);
    EXPECT_FALSE(segment(1)->state().selected);
    // An unchosen segment is still marked selectable, as a radio button in a group is.
    EXPECT_TRUE(segment(1)->state().selectable);

    // Either action chooses; choosing the chosen one keeps it.
    const QString actions[] = {QAccessibleActionInterface::pressAction(),
                               QAccessibleActionInterface::toggleAction()};
    // Each action is applied twice to segment 1. The second time it stays chosen, unlike a
    // checkbox toggle, which would clear it.
    for (const QString& action : actions) {
        SCOPED_TRACE(action.toStdString());
        picker->setCurrentIndex(0);
        ASSERT_TRUE(testing::doAccessibleAction(picker->segment(1), action));
        EXPECT_EQ(picker->currentIndex(), 1);
        EXPECT_TRUE(segment(1)->state().checked);
        EXPECT_TRUE(segment(1)->state().selected);
        EXPECT_FALSE(segment(0)->state().checked);
        ASSERT_TRUE(testing::doAccessibleAction(picker->segment(1), action));
        EXPECT_EQ(picker->currentIndex(), 1);
    }
}

// The picker takes one Tab stop: keyboard focus enters on the chosen segment, and the arrow keys
// move both the choice and the focus.
TEST(SegmentedPicker, IsOneTabStopWhoseArrowKeysChoose) {
    QWidget window;
    auto* before = new QToolButton(&window);
    auto* picker = new SegmentedPicker(QStringLiteral("Duration"),
                                       {QStringLiteral("25 min"), QStringLiteral("1 hour"),
                                        QStringLiteral("4 hours"), QStringLiteral("Custom")},
                                       &window);
    auto* after = new QToolButton(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(picker);
    layout->addWidget(after);
    picker->setCurrentIndex(1);
    window.show();
    window.activateWindow();
    before->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return before->hasFocus(); }));

    // Tab lands on the chosen segment, and the next Tab leaves the picker.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Segment 1 was chosen before the window showed, so Tab lands there rather than on segment 0.
    EXPECT_EQ(QApplication::focusWidget(), picker->segment(1));
    struct Case {
        Qt::Key key;
        int chosen;
    };
    // Starting from 1: Right gives 2 and Down gives 3. Right at the last segment stays at 3, with
    // no wrap. Left gives 2, Up gives 1, and Home gives 0. Left at the first stays at 0, and End
    // gives 3.
    const Case cases[] = {
        {Qt::Key_Right, 2}, {Qt::Key_Down, 3}, {Qt::Key_Right, 3}, {Qt::Key_Left, 2},
        {Qt::Key_Up, 1},    {Qt::Key_Home, 0}, {Qt::Key_Left, 0},  {Qt::Key_End, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        EXPECT_EQ(picker->currentIndex(), c.chosen);
        EXPECT_EQ(QApplication::focusWidget(), picker->segment(c.chosen));
    }
    // One Tab leaves the picker entirely for the next widget, and Backtab comes back to the chosen
    // segment 3, not to segment 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), picker->segment(3));

    // Right to left, the arrows follow the reading direction.
    picker->setLayoutDirection(Qt::RightToLeft);
    // Right to left, Left moves toward higher indexes. From 3, the last segment, it stays at 3,
    // and Right then moves back to 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(picker->currentIndex(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(picker->currentIndex(), 2);
}

// Range 5 to 720, step 5. 0 lies below the range and steps up to 5. 1440 lies above it: the up
// button is disabled, and a step down lands on 720. 7 is off the grid: it steps up to 12 and down
// to 2, which is clamped to 5.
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
        stepper.setValue(c.start);
        QSignalSpy changed(&stepper, &Stepper::valueChanged);
        EXPECT_EQ(stepper.label()->text(), QString::number(c.start) + QStringLiteral(" min"));
        stepper.stepUp();
        EXPECT_EQ(stepper.value(), c.up);
        // When the up step cannot move the value, nothing is reported.
        EXPECT_EQ(changed.count(), c.up == c.start ? 0 : 1);
        // The value is reset before stepping down, so each direction starts from the case's start.
        stepper.setValue(c.start);
        stepper.stepDown();
        EXPECT_EQ(stepper.value(), c.down);
    }
}

// The keys go to the stepper itself. Page keys move ten steps and clamp: 90 gives 100 and 80, 1435
// gives 1440 rather than 1445, and 5 gives 1 rather than -5. Home and End jump to the range's
// ends.
TEST(Stepper, PageKeysMoveTenStepsAndHomeAndEndGoToTheEnds) {
    struct Case {
        int start;
        Qt::Key key;
        int value;
    };
    // Range 1 to 1440, step 1, as the custom minutes of the blocking page.
    const Case cases[] = {
        {90, Qt::Key_PageUp, 100}, {90, Qt::Key_PageDown, 80},   {1435, Qt::Key_PageUp, 1440},
        {5, Qt::Key_PageDown, 1},  {1440, Qt::Key_PageUp, 1440}, {90, Qt::Key_Home, 1},
        {90, Qt::Key_End, 1440},   {90, Qt::Key_Up, 91},         {90, Qt::Key_Down, 89},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " key " << c.key);
        Stepper stepper(1, 1440, 1,
                        [](int v) { return QString::number(v) + QStringLiteral(" minutes"); });
        stepper.setValue(c.start);
        QTest::keyClick(&stepper, c.key);
        EXPECT_EQ(stepper.value(), c.value);
    }
    // A page is ten steps of the stepper's own size; a stored value outside
    // the range comes into it.
    Stepper estimate(5, 720, 5, [](int v) { return QString::number(v); });
    // With step 5 a page is 50, so 25 goes to 75.
    estimate.setValue(25);
    QTest::keyClick(&estimate, Qt::Key_PageUp);
    EXPECT_EQ(estimate.value(), 75);
    estimate.setValue(1440);
    // 1440 lies outside the range, and PageDown lands on 720, the top, rather than on 1390.
    QTest::keyClick(&estimate, Qt::Key_PageDown);
    EXPECT_EQ(estimate.value(), 720);
}

TEST(Stepper, ReportsEveryChangeAndIsASpinBoxForAssistiveTechnology) {
    Stepper stepper(1, 1440, 1,
                    [](int v) { return QString::number(v) + QStringLiteral(" minutes"); });
    stepper.setValue(90);
    QSignalSpy changed(&stepper, &Stepper::valueChanged);
    stepper.setValue(90);
    // Setting the value it already has emits nothing.
    EXPECT_EQ(changed.count(), 0); // no change, no report

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&stepper);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::SpinBox);
    // The accessible name is the formatted label text, unit included.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("90 minutes"));
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->currentValue().toInt(), 90);
    EXPECT_EQ(value->minimumValue().toInt(), 1);
    EXPECT_EQ(value->maximumValue().toInt(), 1440);
    EXPECT_EQ(value->minimumStepSize().toInt(), 1);

    struct Case {
        int wanted;
        int value;
    };
    // Set by a screen reader, the value stays within the range.
    const Case cases[] = {{120, 120}, {5000, 1440}, {0, 1}};
    // A screen reader's value is clamped: 5000 becomes 1440 and 0 becomes 1. Each change emits
    // valueChanged with the clamped value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        value->setCurrentValue(c.wanted);
        EXPECT_EQ(stepper.value(), c.value);
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(changed.back().front().toInt(), c.value);
    }
    // Its buttons are pressed like any button.
    const QList<QToolButton*> buttons = stepper.findChildren<QToolButton*>();
    // Two tool buttons are expected, the second being the increment button.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[1]->accessibleName(), QStringLiteral("Increment"));
    // The last case left the value at 1, so pressing increment gives 2. The test waits for that
    // value rather than checking at once.
    ASSERT_TRUE(testing::doAccessibleAction(buttons[1], QAccessibleActionInterface::pressAction()));
    ASSERT_TRUE(testing::waitUntil([&] { return stepper.value() == 2; }));
    EXPECT_EQ(changed.back().front().toInt(), 2);
}

// Rows are created after the surrounding buttons, and row C is then moved in the layout. Child
// order, and so reading and tab order, starts out differing from what the screen shows.
TEST(ScreenOrder, ReadsAndTabsThroughRowsInTheOrderShown) {
    QWidget window;
    auto* stack = new QVBoxLayout(&window);
    auto* first = new QToolButton;
    first->setAccessibleName(QStringLiteral("before"));
    stack->addWidget(first);
    auto* rows = new QVBoxLayout;
    stack->addLayout(rows);
    auto* last = new QToolButton;
    last->setAccessibleName(QStringLiteral("after"));
    stack->addWidget(last);
    // Rows of two buttons, made after the widgets around them.
    const auto row = [](const QString& name) {
        auto* widget = new QWidget;
        widget->setAccessibleName(name);
        auto* layout = new QHBoxLayout(widget);
        for (const char* part : {" done", " edit"}) {
            auto* button = new QToolButton;
            button->setAccessibleName(name + QLatin1String(part));
            layout->addWidget(button);
        }
        return widget;
    };
    QWidget* a = row(QStringLiteral("A"));
    QWidget* b = row(QStringLiteral("B"));
    QWidget* c = row(QStringLiteral("C"));
    for (QWidget* widget : {a, b, c}) {
        rows->addWidget(widget);
    }
    window.show();
    window.activateWindow();

    // Moved in the layout: the screen shows C, A, B.
    rows->removeWidget(c);
    rows->insertWidget(0, c);
    // The rows are reordered to follow the layout, recursing into the nested row layout, so
    // assistive technology reads before, C, A, B, after.
    keepScreenOrder(widgetsInLayoutOrder(stack));
    const QStringList shown = {QStringLiteral("before"), QStringLiteral("C"), QStringLiteral("A"),
                               QStringLiteral("B"), QStringLiteral("after")};
    EXPECT_EQ(testing::accessibleChildNames(&window), shown);

    first->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return first->hasFocus(); }));
    QStringList tabbed;
    // Seven Tabs visit the six row buttons in screen order, then the trailing button.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        tabbed << QApplication::focusWidget()->accessibleName();
    }
    EXPECT_EQ(tabbed, (QStringList{QStringLiteral("C done"), QStringLiteral("C edit"),
                                   QStringLiteral("A done"), QStringLiteral("A edit"),
                                   QStringLiteral("B done"), QStringLiteral("B edit"),
                                   QStringLiteral("after")}));

    // Once in order, nothing moves.
    const QObjectList before = window.children();
    // A second call on a layout already in order leaves the child list exactly as it was.
    keepScreenOrder(widgetsInLayoutOrder(stack));
    EXPECT_EQ(window.children(), before);
}

TEST(FocusRing, FollowsTheKeyboardFocusUnlessAControlDrawsItsOwn) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QToolButton;
    auto* plain = new QToolButton;
    auto* picker = new SegmentedPicker(QStringLiteral("Mode"),
                                       {QStringLiteral("Flexible"), QStringLiteral("Strict")});
    for (QWidget* widget : std::initializer_list<QWidget*>{first, plain, picker}) {
        layout->addWidget(widget);
    }
    FocusRing ring(&window);
    window.show();
    window.activateWindow();
    first->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return first->hasFocus(); }));
    // Focus set by code rather than by keyboard shows no ring.
    EXPECT_FALSE(ring.widget()); // focus not moved with the keyboard

    // Tab moves focus with a keyboard reason, which brings the ring to the newly focused button.
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(plain->hasFocus());
    EXPECT_EQ(ring.widget(), plain);
    // Around the control, and not read by assistive technology.
    QWidget* frame = plain->parentWidget()->findChild<QFocusFrame*>();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->geometry().contains(plain->geometry()));
    // The frame must not appear among the window's accessible children.
    for (QObject* child : testing::accessibleChildObjects(&window, false)) {
        EXPECT_NE(child, frame);
    }

    // The picker's segment draws its own ring.
    QTest::keyClick(plain, Qt::Key_Tab);
    ASSERT_TRUE(picker->segment(0)->hasFocus());
    // A segment of the picker draws its own focus, so the shared ring is taken away instead of
    // following it.
    EXPECT_FALSE(ring.widget());
}

TEST(DisclosureGroup, StartsCollapsedAndTogglesItsContent) {
    QWidget window;
    auto* group = new DisclosureGroup(QStringLiteral("Completed (2)"), &window);
    auto* row = new QLabel(QStringLiteral("row"));
    group->contentLayout()->addWidget(row);
    window.show();
    EXPECT_FALSE(group->isExpanded());
    // Content added while collapsed stays hidden even after the window is shown.
    EXPECT_FALSE(row->isVisible());
    QSignalSpy changed(group, &DisclosureGroup::expandedChanged);
    QTest::mouseClick(group->header(), Qt::LeftButton);
    EXPECT_TRUE(group->isExpanded());
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(changed.count(), 1);
    // Renaming updates the header's accessible name without collapsing the group.
    group->setTitle(QStringLiteral("Completed (3)"));
    EXPECT_EQ(group->header()->accessibleName(), QStringLiteral("Completed (3)"));
    EXPECT_TRUE(group->isExpanded()); // a new title keeps the state
}

TEST(DisclosureGroup, ItsHeaderReadsAsExpandableAndExpandedForAssistiveTechnology) {
    QWidget window;
    auto* group = new DisclosureGroup(QStringLiteral("Completed (2)"), &window);
    window.show();
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(group->header());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Completed (2)"));
    // A collapsed header reads as expandable but not expanded.
    EXPECT_TRUE(header->state().expandable);
    EXPECT_FALSE(header->state().expanded);
    // Pressed through assistive technology, it opens and says so.
    ASSERT_TRUE(
        testing::doAccessibleAction(group->header(), QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(group->isExpanded());
    EXPECT_TRUE(header->state().expanded);
    // Collapsing through code updates the accessible state as well.
    group->setExpanded(false);
    EXPECT_FALSE(header->state().expanded);
}

// A page frame of the standard style with a header and one card of a fixed
// content size, at a given width.
struct FramedCard {
    // Builds a header and one card whose content is fixed at 200 by 50. It settles so that layout
    // has run before geometry is read.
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
        // Takes the column to be the first direct child widget of the frame's scrolled widget.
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
    // At 1200 pixels the column is capped at 760 wide and centred, with left and right margins
    // equal within one pixel.
    EXPECT_EQ(column.width(), 760);
    const int right = wide.frame.viewport()->width() - column.right() - 1;
    EXPECT_NEAR(column.left(), right, 1);
    // The card keeps its content's size plus the padding, at the leading edge.
    EXPECT_EQ(wide.card->size(), QSize(200 + 44, 50 + 44));
    EXPECT_EQ(wide.card->x(), 32);
}

TEST(PageFrame, GivesANarrowAreaTheWholeWidthWithoutHorizontalScrolling) {
    FramedCard narrow(500, /*expands=*/true);
    // At 500 pixels the column takes the whole viewport width. An expanding card fills it less 32
    // on each side, and no horizontal scroll bar appears.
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
    // The top row is exactly the window colour. The bottom row approaches a 5% blend toward the
    // accent, matched within 2 on red and blue.
    EXPECT_EQ(image.pixelColor(5, 0).rgb(), window.rgb());
    const QColor last = image.pixelColor(5, image.height() - 1);
    EXPECT_NEAR(last.red(), bottom.red(), 2);
    EXPECT_NEAR(last.blue(), bottom.blue(), 2);
    // The bottom must differ from the window colour, so the gradient is really drawn.
    EXPECT_NE(last.rgb(), window.rgb());
}

TEST(PageFrame, ScrollsTallContentWithItsHeader) {
    PageFrame frame;
    auto* header = new PageHeader(QStringLiteral("Data Safety"), QStringLiteral("Backups"));
    frame.addChild(header);
    // Twelve blocks of 120 pixels total 1440, well beyond the 500-pixel frame, so it must scroll.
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
    // Scrolled to the end, the header has moved up out of view, so it scrolls with the content
    // instead of staying pinned.
    EXPECT_LT(header->mapTo(&frame, QPoint(0, 0)).y(), 0); // not pinned
    EXPECT_EQ(header->title()->font().weight(), QFont::Bold);
    // The title is bold and more than 1.8 times the subtitle's point size.
    EXPECT_GT(header->title()->font().pointSizeF(), header->subtitle()->font().pointSizeF() * 1.8);
}

} // namespace
} // namespace kestrelane
