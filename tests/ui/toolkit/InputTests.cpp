/*
 * Tests for the toolkit's input helpers. ClickGuard swallows a mouse click that lands soon after
 * the controls changed in answer to an earlier click, and it times this with a clock the test can
 * set. ReturnPress makes Return and keypad Enter click the focused button, much as Space does.
 * ChoicePicker reports its caption, its value and its selected list entry to assistive technology.
 * DateTimePicker is one tab stop whose arrow keys move between its parts. Events are sent with
 * QTest, and results are read from QSignalSpy counts and accessibility interfaces.
 */
#include "tests/ui/UiTesting.h"
#include "ui/toolkit/ActionButton.h"
#include "ui/toolkit/ChoicePicker.h"
#include "ui/toolkit/ClickGuard.h"
#include "ui/toolkit/DateTimePicker.h"
#include "ui/toolkit/DisclosureGroup.h"
#include "ui/toolkit/ReturnPress.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <functional>

namespace kestrelane {
namespace {

using namespace std::chrono_literals;
using testing::settle;
using testing::waitUntil;

// A clock that moves only when told.
struct StoppedClock {
    // Cases only add exact amounts to this, so the gap between two clicks is exactly what a case
    // sets.
    std::chrono::steady_clock::time_point now{};
    ClickGuard::Clock clock() {
        // The lambda captures this, so a StoppedClock must outlive the guard that uses it; each
        // test declares the clock before the guard, so the guard is destroyed first.
        return [this] { return now; };
    }
};

// The second click of a double-click as the window system delivers it to the
// widget under the pointer: press, the double-click, release.
void secondHalfOfDoubleClick(QWidget* widget) {
    // Built by hand so that the double-click event arrives between the press and the release, the
    // order described above.
    QTest::mousePress(widget, Qt::LeftButton);
    const QPointF at = QRectF(widget->rect()).center();
    // Both the local and the global position are the widget's centre, the same point QTest presses
    // by default.
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &twice);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

TEST(ClickGuard, ADoubleClickActsOnceWhatEverCameUnderThePointer) {
    struct Case {
        const char* name;
        bool firstClick;               // a click before the second
        bool changed;                  // the controls changed after it
        bool sameControl;              // the second lands where the first did
        bool doubleClick;              // the two clicks come as one double-click
        std::chrono::milliseconds gap; // from the first click to the second
        int firstClicks;               // the clicks each control took
        int secondClicks;
    };
    // The platform's double-click interval; the case that waits exactly this long expects the
    // second click to go through, so a gap equal to it lies outside the guarded time.
    const std::chrono::milliseconds interval(QApplication::doubleClickInterval());
    // Take the first case: the first click at 0 ms, the handler moves the clock to 30 ms and
    // reports a change, and the click on Pause at 80 ms is swallowed (0); with no change, as in
    // the fifth case, Pause gets its click (1).
    const Case cases[] = {
        {"80 ms apart, another control came under the pointer", true, true, false, false, 80ms, 1,
         0},
        {"a double-click, another control came under the pointer", true, true, false, true, 0ms, 1,
         0},
        {"80 ms apart on a control the model has not answered yet", true, false, true, false, 80ms,
         1, 0},
        {"a double-click on a control that stayed", true, false, true, true, 0ms, 1, 0},
        {"80 ms apart on two controls, nothing changed", true, false, false, false, 80ms, 1, 1},
        {"the second click after the interval", true, true, false, false, interval, 1, 1},
        {"one click after a change no click led to (a reload)", false, true, false, false, 80ms, 0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* first = new QPushButton(QStringLiteral("Start Focus"), &window);
        auto* second = new QPushButton(QStringLiteral("Pause"), &window);
        layout->addWidget(first);
        layout->addWidget(second);
        StoppedClock time;
        ClickGuard guard;
        guard.setClock(time.clock());
        guard.guard(first);
        guard.guard(second);
        window.show();
        QSignalSpy firstClicked(first, &QPushButton::clicked);
        QSignalSpy secondClicked(second, &QPushButton::clicked);
        // With sameControl both clicks go to the first button; otherwise the second click goes to
        // Pause.
        QPushButton* target = c.sameControl ? first : second;
        // The spies were connected earlier and count first, so count() <= 1 means only the first
        // click sets off the change.
        QObject::connect(first, &QPushButton::clicked, [&] {
            // The model takes the click up and the controls change, a moment
            // later.
            if (c.changed && firstClicked.count() <= 1) {
                // The clock moves 30 ms so that the change comes after the click in time, as a
                // model's answer would.
                time.now += 30ms;
                guard.contentChanged();
            }
        });
        // A reload case: the change comes with no click before it, time passes, then a lone click
        // that must get through.
        if (!c.firstClick) {
            guard.contentChanged();
            time.now += c.gap;
            QTest::mouseClick(target, Qt::LeftButton);
        } else if (c.doubleClick) {
            QTest::mouseClick(first, Qt::LeftButton);
            secondHalfOfDoubleClick(target);
        } else {
            // The start is kept because the handler may already have moved the clock by 30 ms;
            // setting start + gap keeps the gap measured from the first click rather than growing
            // it to gap + 30.
            const auto start = time.now;
            QTest::mouseClick(first, Qt::LeftButton);
            time.now = start + c.gap;
            QTest::mouseClick(target, Qt::LeftButton);
        }
        EXPECT_EQ(firstClicked.count(), c.firstClicks);
        EXPECT_EQ(secondClicked.count(), c.secondClicks);
    }
}

TEST(ClickGuard, LeavesKeysAlone) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Done"), &window);
    StoppedClock time;
    ClickGuard guard;
    guard.setClock(time.clock());
    guard.guard(button);
    window.show();
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    guard.contentChanged();
    // Space right after a change still clicks, so the guard holds back mouse clicks only.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);
}

TEST(ReturnPress, ReturnAndEnterPressTheFocusedButtonAsSpaceDoes) {
    struct Case {
        const char* name;
        std::function<QAbstractButton*(QWidget*)> make;
        bool pressed;
    };
    const Case cases[] = {
        {"a push button",
         [](QWidget* parent) {
             auto* button = new QPushButton(QStringLiteral("Generate"), parent);
             // With auto-default off, a press on Return can come only from ReturnPress, not from
             // QPushButton's own handling of a default button.
             button->setAutoDefault(false);
             return button;
         },
         true},
        {"a prominent button",
         [](QWidget* parent) {
             return new ActionButton(QStringLiteral("Start Focus"), ButtonRole::prominent, parent);
         },
         true},
        {"an icon button",
         [](QWidget* parent) {
             auto* button = new QToolButton(parent);
             button->setAutoRaise(true);
             button->setAccessibleName(QStringLiteral("Previous week"));
             return button;
         },
         true},
        {"a disclosure header",
         [](QWidget* parent) {
             // header() is a button inside the group, so its parent widget is the group, which the
             // layout then takes in its place.
             return (new DisclosureGroup(QStringLiteral("Completed (2)"), parent))->header();
         },
         true},
        {"a switch keeps Return for its form",
         [](QWidget* parent) { return new QCheckBox(QStringLiteral("Remind me"), parent); }, false},
    };
    // Keypad Enter comes with KeypadModifier, and that must count as no extra modifier.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
    };
    // One instance serves every window created afterwards, so it reaches widgets made after it
    // exists.
    ReturnPress returnPress;
    for (const Case& c : cases) {
        for (const auto& [key, modifiers] : keys) {
            SCOPED_TRACE(::testing::Message() << c.name << ", key " << key);
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            QAbstractButton* button = c.make(&window);
            layout->addWidget(button->parentWidget() == &window ? button : button->parentWidget());
            // Lets each kind of button hold keyboard focus given to it from code.
            button->setFocusPolicy(Qt::StrongFocus);
            window.show();
            window.activateWindow();
            button->setFocus();
            // Activation and focus go through the window system, so the test waits for them rather
            // than taking them as given.
            ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            QTest::keyClick(button, key, modifiers);
            EXPECT_EQ(clicked.count(), c.pressed ? 1 : 0);
            // With a modifier it is another key.
            QTest::keyClick(button, key, modifiers | Qt::ShiftModifier);
            // Shift+Return or Shift+Enter must not click, so the count stays where it was.
            EXPECT_EQ(clicked.count(), c.pressed ? 1 : 0);
        }
    }
}

TEST(ReturnPress, PressesOnlyTheButtonThatHasTheFocus) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* button = new QToolButton(&window);
    layout->addWidget(field);
    layout->addWidget(button);
    ReturnPress returnPress;
    window.show();
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QSignalSpy returned(field, &QLineEdit::returnPressed);
    QTest::keyClick(field, Qt::Key_Return);
    // Return in a focused line edit reaches only the field's returnPressed and never the button
    // next to it.
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(returned.count(), 1);
}

// The cell of the picker's list that reads `text`, for assistive technology.
QAccessibleInterface* listEntry(ChoicePicker& picker, const QString& text) {
    // The interface for the picker's list view, whose children are its entries; the loop stops at
    // once if there is none.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker.view());
    for (int i = 0; list && i < list->childCount(); ++i) {
        QAccessibleInterface* entry = list->child(i);
        if (entry && entry->text(QAccessible::Name) == text) {
            return entry;
        }
    }
    return nullptr;
}

TEST(ChoicePicker, IsNamedByItsCaptionAndTakesAChoiceMadeOnItsOpenList) {
    QWidget window;
    auto* picker = new ChoicePicker(QStringLiteral("Priority"),
                                    {QStringLiteral("Critical"), QStringLiteral("High"),
                                     QStringLiteral("Normal"), QStringLiteral("Low")},
                                    &window);
    // Index 2 is "Normal".
    picker->setCurrentIndex(2);
    window.show();
    settle();

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picker);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Priority"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Normal"));
    ASSERT_EQ(accessible->childCount(), 1);
    EXPECT_EQ(accessible->child(0)->object(), picker->view());

    QSignalSpy activated(picker, &QComboBox::activated);
    // Opens the list the way assistive technology would, through the picker's menu action.
    ASSERT_TRUE(testing::doAccessibleAction(picker, QAccessibleActionInterface::showMenuAction()));
    ASSERT_TRUE(waitUntil([&] { return picker->view()->isVisible(); }));
    // The pointer or the arrow keys going over an entry choose nothing.
    picker->view()->setCurrentIndex(picker->model()->index(3, 0));
    EXPECT_EQ(picker->currentIndex(), 2);

    // An entry chosen on the list through assistive technology is the choice.
    QAccessibleInterface* high = listEntry(*picker, QStringLiteral("High"));
    ASSERT_TRUE(high && high->actionInterface());
    // Toggling an entry commits it: the index becomes 1, activated fires once and the list closes.
    high->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("High"));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_TRUE(waitUntil([&] { return !picker->view()->isVisible(); }));
}

TEST(ChoicePicker, ItsChoiceIsTheSelectedEntryOfItsListOpenOrClosed) {
    QWidget window;
    auto* picker = new ChoicePicker(QStringLiteral("Priority"),
                                    {QStringLiteral("Critical"), QStringLiteral("High"),
                                     QStringLiteral("Normal"), QStringLiteral("Low")},
                                    &window);
    picker->setCurrentIndex(2);
    window.show();
    window.activateWindow();
    picker->setFocus();
    ASSERT_TRUE(waitUntil([&] { return picker->hasFocus(); }));
    const auto selected = [&] {
        QStringList entries;
        for (const QString& entry : {QStringLiteral("Critical"), QStringLiteral("High"),
                                     QStringLiteral("Normal"), QStringLiteral("Low")}) {
            if (listEntry(*picker, entry)->state().selected) {
                entries << entry;
            }
        }
        return entries;
    };
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Normal")});

    // Down on the closed picker: the next entry, read as the value and as
    // the list's selected entry (whose change assistive technology is told
    // of: the end-to-end test hears it).
    QTest::keyClick(picker, Qt::Key_Down);
    ASSERT_EQ(picker->currentText(), QStringLiteral("Low"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picker);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Low"));
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Low")});

    // Going over entries of the open list and closing it leaves the choice
    // selected.
    picker->showPopup();
    ASSERT_TRUE(waitUntil([&] { return picker->view()->isVisible(); }));
    // Goes over "Critical" in the open list, then closes it without choosing anything.
    picker->view()->setCurrentIndex(picker->model()->index(0, 0));
    picker->hidePopup();
    EXPECT_EQ(picker->currentText(), QStringLiteral("Low"));
    EXPECT_EQ(selected(), QStringList{QStringLiteral("Low")});
}

TEST(DateTimePicker, IsOneTabStopWhoseArrowKeysMoveBetweenItsParts) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* picker = new DateTimePicker(&window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(picker);
    layout->addWidget(after);
    // UTC keeps the time that is shown and edited independent of the machine's zone.
    picker->setTimeSpec(Qt::UTC);
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
    picker->setDateTime(QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC));
    window.show();
    window.activateWindow();
    before->setFocus();
    ASSERT_TRUE(waitUntil([&] { return before->hasFocus(); }));
    // Sends each key to whichever widget has focus, so that keys follow focus as a user's typing
    // would.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };

    // Tab from the field before the picker lands on the picker's first part, the day.
    press(Qt::Key_Tab);
    ASSERT_TRUE(picker->hasFocus());
    EXPECT_EQ(picker->currentSection(), QDateTimeEdit::DaySection);
    struct Step {
        Qt::Key key;
        QDateTimeEdit::Section section;
    };
    // Right walks day, month, year, hour and minute; at the minute it stays put rather than
    // leaving the widget, and Left goes back to the hour.
    const Step steps[] = {
        {Qt::Key_Right, QDateTimeEdit::MonthSection},
        {Qt::Key_Right, QDateTimeEdit::YearSection},
        {Qt::Key_Right, QDateTimeEdit::HourSection},
        {Qt::Key_Right, QDateTimeEdit::MinuteSection},
        {Qt::Key_Right, QDateTimeEdit::MinuteSection},
        {Qt::Key_Left, QDateTimeEdit::HourSection},
    };
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_EQ(picker->currentSection(), step.section);
    }
    // Up and Down change the part they are on.
    press(Qt::Key_Up);
    // Up on the hour part turns 9:00 into 10:00, and focus stays on the picker.
    EXPECT_EQ(picker->time(), QTime(10, 0));
    EXPECT_TRUE(picker->hasFocus());

    // Tab leaves it at once, Shift+Tab comes back and leaves again.
    press(Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    press(Qt::Key_Backtab);
    EXPECT_TRUE(picker->hasFocus());
    // A second Shift+Tab leaves the picker for the field before it, showing the picker is a single
    // tab stop both ways.
    press(Qt::Key_Backtab);
    EXPECT_TRUE(before->hasFocus());
}

} // namespace
} // namespace kestrelane
