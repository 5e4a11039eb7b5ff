#pragma once

#include "app/HeartbeatLoop.h"
#include "tests/app/AppTesting.h"
#include "ui/toolkit/FilePicker.h"
#include "ui/toolkit/ViewContext.h"
#include "ui/window/DashboardView.h"
#include "ui/window/MainWindow.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAccessibleInterface;
class QLabel;
class QMimeData;
class QPoint;
class QWidget;

namespace kestrelane::testing {

// Answers the save and open panels from a queue instead of showing dialogs.
class FakeFilePicker final : public FilePicker {
public:
    void chooseSaveFile(QWidget* parent, const QString& suggestedName, Chosen chosen) override;
    void chooseOpenFile(QWidget* parent, Chosen chosen) override;

    // The next panel answers with this file; none means the user cancels.
    std::deque<std::optional<std::filesystem::path>> answers;
    // The names the save panels proposed.
    std::vector<QString> suggestedNames;
    int openPanels = 0;

private:
    void answer(const Chosen& chosen);
};

// The main window's content, or the whole window, with the loop that
// AppShell gives each window: started with it, and cancelled when it goes
// (its last heartbeat then runs), as in the app.
template <class Window>
class Looped : public Window {
public:
    template <class... More>
    Looped(AppModel& model, ViewContext& context, LoopOptions loop = {}, More&&... more)
        : Window(model, context, std::forward<More>(more)...),
          loop_(startHeartbeatLoop(model, std::move(loop))) {}
    ~Looped() override {
        if (loop_) {
            loop_->cancel();
        }
    }
    HeartbeatLoop* loop() const { return loop_; }

private:
    QPointer<HeartbeatLoop> loop_;
};
using LoopedDashboard = Looped<DashboardView>;
using LoopedWindow = Looped<MainWindow>;

// The fixture of the view tests: the model's fixture, a fake file picker and
// the view context over it.
struct ViewFixture : AppFixture {
    FakeFilePicker filePicker;
    ViewContext context{filePicker};
};

// A dark palette like the Breeze Dark scheme (window #202326, text #fcfcfc,
// selection #3daee9 under near-white text).
QPalette darkPalette();
// A dark theme whose selection colour is dark too (window (45,43,43),
// highlight #12608a), as the "darker" scheme of the Qt configuration tool.
QPalette darkerPalette();
// The default light palette of the style.
QPalette lightPalette();

// What a screen reader reaches through the accessibility tree (AT-SPI hands
// its calls to these interfaces).
// The names of the actions `object` offers.
QStringList accessibleActions(QObject* object);
// Runs the named action (QAccessibleActionInterface::pressAction(), ...);
// false when `object` does not offer it.
bool doAccessibleAction(QObject* object, const QString& action);
// Replaces the whole text of an editable field, as a screen reader's
// "set text contents" does.
void setAccessibleText(QObject* field, const QString& text);
// The accessible names of the children of `object`, in accessibility order
// (only those shown on screen when `shownOnly`).
QStringList accessibleChildNames(QObject* object, bool shownOnly = true);
// The objects of those children.
std::vector<QObject*> accessibleChildObjects(QObject* object, bool shownOnly = true);
// The widgets that Tab visits from `start` on, `count` of them (focus moves).
std::vector<QWidget*> tabChain(QWidget* start, int count);

// The accessible interfaces of `object`'s children (of a list, its rows,
// drawn or not), in accessibility order.
std::vector<QAccessibleInterface*> accessibleChildInterfaces(QObject* object);
// The names of the children of `accessible`, in order.
QStringList accessibleNames(QAccessibleInterface* accessible);
// The child of `accessible` named `name`; null when none is.
QAccessibleInterface* accessibleChild(QAccessibleInterface* accessible, const QString& name);
// Runs the named action of an interface (an object's or one without an
// object, a list's row); false when it does not offer it.
bool doAccessibleAction(QAccessibleInterface* accessible, const QString& action);

// The accessibility events sent while this lives, as assistive technology
// would hear them (it is taken to be listening meanwhile): what each is and
// whom it names. One at a time.
class AccessibilityEvents {
public:
    struct Event {
        QAccessible::Event type;
        // The object the event is about, and the name of what it names (a
        // row of a list has no object of its own).
        QObject* object;
        QString name;
        // For a change of state: the states that changed.
        QAccessible::State changed;
        QAccessible::Role role = QAccessible::NoRole;
    };

    AccessibilityEvents();
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }
    // The names of what the focus events named, in order.
    QStringList focused() const;
    // How many changes of the checked state `object` told of.
    int checkedChanges(const QObject* object) const;
    // The same of what is named `name` (a list's row, which has no object).
    int checkedChanges(const QString& name) const;
    // What notifications told, in order: the names of the notification
    // objects that said they show (what a screen reader speaks of them).
    QStringList told() const;

private:
    static void record(QAccessibleEvent* event);

    std::vector<Event> events_;
    bool wasActive_;
};

// A drag of `data` entering the window at `point` of `widget` and dropped
// there, delivered as the window system does: to the widget under the
// point, or the nearest of its parents that takes drops. True when the drop
// was accepted.
bool dropAt(QWidget* widget, const QPoint& point, const QMimeData& data);

// Runs `call` and tells whether it ran an event loop of its own (a question
// that waits for its answer): a timer due at once fires only in such a loop.
// A message box that waits so is answered with Cancel, so the test goes on.
bool ranAnEventLoop(const std::function<void()>& call);

// The application font at `points` while this lives (widgets made meanwhile
// take their text styles from it); the font before, afterwards.
class ApplicationFontSize {
public:
    explicit ApplicationFontSize(int points);
    ~ApplicationFontSize();
    ApplicationFontSize(const ApplicationFontSize&) = delete;
    ApplicationFontSize& operator=(const ApplicationFontSize&) = delete;

private:
    QFont saved_;
};

// The UI font sizes a text must fit at, in points: Qt's default and the
// larger ones users choose.
inline constexpr int uiFontSizes[] = {9, 10, 11, 12};

// Whether `label` shows all of its text: on one line as wide as the text,
// or wrapped and as tall as its lines at its width.
bool showsWholeText(const QLabel& label);

// `widget` drawn on a transparent image of its size.
QImage drawn(QWidget& widget);
// The leftmost and rightmost columns of `image` with ink, or {-1, -1}.
std::pair<int, int> inkColumns(const QImage& image);

// The window sizes every picture of the window is taken at: the default
// and the minimum one.
inline constexpr QSize windowSizes[] = {MainWindow::defaultSize, MainWindow::minimumSize};
// The size the window opens at on a 1024 x 700 screen.
QSize smallScreenWindowSize();

// Whether `picture` is something drawn at `size` (in the widget's points):
// not null, of that size and not a single flat colour.
::testing::AssertionResult isDrawnPicture(const QImage& picture, QSize size,
                                          qreal devicePixelRatio = 1);

// `widget` as drawn, checked with isDrawnPicture (for the window its page
// too, so a page left blank beside the sidebar fails) and saved as a PNG in
// $KESTRELANE_SCREENSHOTS when that is set.
QImage screenshot(QWidget& widget, const QString& name);
// Saves `picture` as `name`.png in $KESTRELANE_SCREENSHOTS when that is set.
void savePicture(const QImage& picture, const QString& name);

// A named appearance: "light", "dark" or "darker" and its palette.
struct Appearance {
    const char* name;
    QPalette palette;
};
std::vector<Appearance> appearances();

// The fixture of picture tests: puts the application palette back
// afterwards.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    QPalette saved_;
};

} // namespace kestrelane::testing
