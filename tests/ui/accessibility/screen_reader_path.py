#!/usr/bin/python3
"""Drives the real kestrelane program through its accessibility tree (AT-SPI),
the way a screen reader, voice control or an automation tool reaches it.

Run by run-screen-reader-path under xvfb-run and dbus-run-session, which give
it a display and a private session bus. It starts the accessibility bus
launcher on that bus, then the program over temporary home and XDG folders,
and walks one path: add a task by setting the quick-add field's text; open
the editor (a dialog named "Task details"), read its Estimate and change its
Priority with the Down key, which is told as the list's selection moving;
open it again, switch on "Schedule a start time" and "Remind me", choose a
priority and a blocking group from their lists, save, and read the stored
task back from state.json; choose "Strict" and a custom duration (a stepper
named "Custom minutes" whose value is the minutes); open the editor with the
task's Week card's "Edit" and close it with Escape (the focus goes back to
that card alone); move the task's Week card to "Unscheduled" through its
"Move" menu; drive the focus card from the keyboard (Return on a focused
button, the focus staying in the card) and double-click its buttons and a
row's done circle with the mouse (a second click 80 ms after the first undoes
nothing and completes nothing else); move a queue row up with Alt+Up, which
its description names, and hear its new place told; find the domains as the list "Blocked domains", add
one with Return on "Add" (the focus goes back to the field) and another with
Return in the field; hear each status change spoken once (a backup, an
export, the data file going missing and restored: notifications that show,
on the accessibility bus); find no word of a phone, a Mac or their settings
in the whole tree, hidden nodes too;
give the week 16 tasks a day and 30 completed ones (written to state.json as
kestrelanectl would) and find every Week card, those of the days off screen
too, and every row of Review's "Completed tasks"; start an export onto an
existing file and switch pages while the replace question is open. The
program must keep running throughout and end cleanly on SIGTERM.

The program never starts a blocking session here. Run as root, it also sees a
temporary file in place of /etc/hosts (a private mount namespace).

Usage: screen_reader_path.py <kestrelane program>
"""

import datetime
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

DEFAULT_TIMEOUT = 60.0  # seconds: sanitizer builds start slowly on a busy machine
POLL = 0.1
TASK = "Water the plants"
CARDS_A_DAY = 16
COMPLETED = 30
# Seconds from the Unix epoch to the reference date of the stored instants
# (1 January 2001, UTC).
REFERENCE_DATE = 978307200


class Failure(Exception):
    pass


def log(message):
    print(f"[screen reader path] {message}", flush=True)


def wait_for(what, condition, timeout=DEFAULT_TIMEOUT):
    """Polls `condition` until it returns something true; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            result = condition()
            if result:
                return result
        except Exception as error:  # the tree changes under our feet
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"timed out waiting for {what}{detail}")
        time.sleep(POLL)


def holds_for(what, condition, seconds):
    """Fails unless `condition` stays true for `seconds` (across heartbeats)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not condition():
            raise Failure(f"{what} did not hold")
        time.sleep(POLL)


class Session:
    """Temporary folders, the accessibility bus and the program."""

    def __init__(self, program):
        self.program = program
        self.root = tempfile.mkdtemp(prefix="kestrelane-a11y-")
        self.folders = {}
        for name in ("home", "data", "config", "cache", "state", "runtime"):
            path = os.path.join(self.root, name)
            os.makedirs(path, mode=0o700)
            self.folders[name] = path
        self.documents = os.path.join(self.folders["home"], "Documents")
        os.makedirs(self.documents, mode=0o700)
        self.env = dict(os.environ)
        self.env.update(
            HOME=self.folders["home"],
            XDG_DATA_HOME=self.folders["data"],
            XDG_CONFIG_HOME=self.folders["config"],
            XDG_CACHE_HOME=self.folders["cache"],
            XDG_STATE_HOME=self.folders["state"],
            XDG_RUNTIME_DIR=self.folders["runtime"],
        )
        for name in ("XDG_CONFIG_DIRS", "WAYLAND_DISPLAY", "SESSION_MANAGER", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        # This process talks to the same buses and folders.
        os.environ.update({k: self.env[k] for k in ("HOME", "XDG_RUNTIME_DIR")})
        self.launcher = None
        self.app = None
        self.hosts_copy = None

    def state_file(self):
        return os.path.join(self.folders["data"], "Kestrelane", "state.json")

    def stored_tasks(self):
        with open(self.state_file(), encoding="utf-8") as file:
            return json.load(file)["tasks"]

    def stored_task(self, title):
        try:
            tasks = self.stored_tasks()
        except (OSError, ValueError):
            return None
        return next((task for task in tasks if task.get("title") == title), None)

    def add_tasks(self, make):
        """Adds the tasks `make(template)` returns to state.json, under the
        lock both programs take, as one atomic replace (as kestrelanectl
        writes it); the program reads them at its next heartbeat."""
        folder = os.path.dirname(self.state_file())
        with open(os.path.join(folder, "state.json.lock"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            with open(self.state_file(), encoding="utf-8") as file:
                document = json.load(file)
            template = next(task for task in document["tasks"] if task["title"] == TASK)
            document["tasks"].extend(make(template))
            document["revision"] = document.get("revision", 0) + 1
            replacement = self.state_file() + ".a11y-test"
            descriptor = os.open(replacement, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            with os.fdopen(descriptor, "w", encoding="utf-8") as file:
                json.dump(document, file, ensure_ascii=False, indent=2, sort_keys=True)
                file.flush()
                os.fsync(file.fileno())
            os.replace(replacement, self.state_file())

    def start_bus(self):
        from gi.repository import Gio, GLib

        self.launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env)
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        def owned():
            if self.launcher.poll() is not None:
                raise Failure("the accessibility bus launcher ended")
            reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameHasOwner",
                                  GLib.Variant("(s)", ("org.a11y.Bus",)),
                                  GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 5000, None)
            return reply.unpack()[0]

        wait_for("the accessibility bus", owned)

    def start_program(self):
        env = dict(self.env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        # The keyboard library of the X connection trips the sanitizer's strict
        # string checks (not ours): everything else stays on.
        env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=1"
        command = [self.program]
        if os.geteuid() == 0:
            # Root could write /etc/hosts: the program gets a copy of its own,
            # where private mount namespaces can be made.
            self.hosts_copy = os.path.join(self.root, "hosts")
            shutil.copyfile("/etc/hosts", self.hosts_copy)
            private = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                       'mount --bind "$0" /etc/hosts && exec "$@"', self.hosts_copy]
            probe = subprocess.run(private + ["true"], capture_output=True)
            if probe.returncode == 0:
                command = private + [self.program]
            else:
                log("no private mount namespace here; the program never writes /etc/hosts "
                    "on this path anyway")
        self.app = subprocess.Popen(command, env=env)

    def check_running(self):
        if self.app.poll() is not None:
            raise Failure(f"the program ended with status {self.app.returncode}")

    def stop(self):
        status = None
        if self.app and self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            try:
                status = self.app.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()
        elif self.app:
            status = self.app.returncode
        if self.launcher and self.launcher.poll() is None:
            self.launcher.terminate()
            try:
                self.launcher.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.launcher.kill()
        shutil.rmtree(self.root, ignore_errors=True)
        return status


# ---- The accessibility tree ---------------------------------------------------------


def shown(node):
    import pyatspi
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def children(node):
    try:
        count = node.childCount
    except Exception:
        return []
    result = []
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            child = None
        if child is not None:
            result.append(child)
    return result


def find(root, role=None, name=None, contains=None, shown_only=True):
    """The first node under `root` (depth first, in tree order) of `role` whose
    name is `name` (or contains `contains`); hidden subtrees are skipped."""
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            if shown_only and node is not root and not shown(node):
                continue
            matches = (role is None or node.getRoleName() == role) and \
                (name is None or node.name == name) and \
                (contains is None or contains in (node.name or ""))
        except Exception:
            continue
        if matches and node is not root:
            return node
        stack.extend(reversed(children(node)))
    return None


def list_items(root):
    """The names of the list items under `root`, those off screen too (a
    list item's own children are not searched)."""
    import pyatspi
    names = []
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            if node is not root and node.getRoleName() == "list item":
                names.append(node.name)
                continue
        except Exception:
            continue
        stack.extend(reversed(children(node)))
    return names


def actions(node):
    action = node.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def act(node, name):
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) == name:
            if not action.doAction(index):
                raise Failure(f"{name} on {node.getRoleName()} '{node.name}' was refused")
            return
    raise Failure(f"{node.getRoleName()} '{node.name}' offers no {name} (only {actions(node)})")


def has_state(node, state):
    return node.getState().contains(state)


def centre(node):
    import pyatspi
    x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return x + width // 2, y + height // 2


def activate_window(program):
    """Makes the window the active one, as a click on it does (the server has
    no window manager): a click on the sidebar's title, which does nothing."""
    import pyatspi
    title = program.find("the sidebar's title", role="label", name="Wrenmoor")
    x, y = centre(title)
    pyatspi.Registry.generateMouseEvent(x, y, "b1c")
    wait_for("the window active",
             lambda: has_state(program.window(), pyatspi.STATE_ACTIVE))


def press_return(node):
    """Puts the keyboard focus on `node` and presses Return on the keyboard."""
    import pyatspi
    if not node.queryComponent().grabFocus():
        raise Failure(f"{node.getRoleName()} '{node.name}' took no focus")
    wait_for(f"the focus on '{node.name}'", lambda: has_state(node, pyatspi.STATE_FOCUSED))
    pyatspi.Registry.generateKeyboardEvent(0xFF0D, None, pyatspi.KEY_SYM)  # Return


def double_click(node, gap=0.08):
    """Two clicks of the left button on the middle of `node`, `gap` seconds
    apart, as a quick user's double-click."""
    import pyatspi
    x, y = centre(node)
    pyatspi.Registry.generateMouseEvent(x, y, "b1c")
    time.sleep(gap)
    pyatspi.Registry.generateMouseEvent(x, y, "b1c")


class Program:
    """The program as the accessibility tree shows it."""

    def __init__(self, session):
        import pyatspi
        from gi.repository import Atspi

        self.session = session
        self.pyatspi = pyatspi

        def application():
            session.check_running()
            desktop = pyatspi.Registry.getDesktop(0)
            for app in children(desktop):
                if app.name == "Kestrelane" and find(app, role="frame", name="Kestrelane"):
                    return app
            return None

        self.app = wait_for("the program's window in the accessibility tree", application)
        # Read every property afresh: the tree changes all the time.
        self.app.set_cache_mask(Atspi.Cache.NONE)

    def window(self):
        return find(self.app, role="frame", name="Kestrelane")

    def find(self, what, **query):
        return wait_for(what, lambda: self.session.check_running() or find(self.app, **query))

    def sidebar(self, page):
        row = self.find(f"the sidebar row {page}", role="list item", name=page)
        act(row, "Toggle")
        wait_for(f"the {page} row selected",
                 lambda: has_state(find(self.app, role="list item", name=page),
                                   self.pyatspi.STATE_SELECTED))


# ---- The path -------------------------------------------------------------------------


def add_a_task(program, session):
    field = program.find("the quick-add field", role="text", name="New task title")
    field.queryEditableText().setTextContents(TASK)
    add = program.find("the Add button", role="push button", name="Add")
    wait_for("Add to be enabled", lambda: has_state(add, program.pyatspi.STATE_ENABLED))
    # The text stays through heartbeats (it used to be put back).
    holds_for("the quick-add text", lambda: field.queryText().getText(0, -1) == TASK, 2.5)
    act(add, "Press")
    wait_for("the task in state.json", lambda: session.stored_task(TASK))
    log("added a task by setting the field's text")


def edit_the_task(program, session):
    act(program.find("the row's edit button", role="push button", name="Edit " + TASK), "Press")
    remind = program.find("the Remind me switch", role="check box", name="Remind me")
    schedule = program.find("the start switch", role="check box", name="Schedule a start time")
    act(schedule, "Toggle")
    program.find("the Start picker", name="Start", role="spin button")
    act(remind, "Toggle")
    ten = program.find("the 10 minutes before switch", role="check box", name="10 minutes before")
    program.find("the Once when overdue switch", role="check box", name="Once when overdue")
    act(ten, "Toggle")
    wait_for("10 minutes before to be on", lambda: has_state(ten, program.pyatspi.STATE_CHECKED))
    choose(program, "Priority", "High")
    choose(program, "Website blocking", "Social Distractions")
    act(program.find("the Save button", role="push button", name="Save"), "Press")

    def saved():
        task = session.stored_task(TASK)
        return task if task and task.get("reminder") and "scheduledStart" in task else None

    task = wait_for("the reminder and start in state.json", saved)
    expected = {"isEnabled": True, "remindTenMinutesBefore": True, "remindWhenOverdue": True}
    if task["reminder"] != expected:
        raise Failure(f"stored reminder {task['reminder']}, expected {expected}")
    if task.get("priority") != "high" or not task.get("blockingGroupID"):
        raise Failure(f"stored priority {task.get('priority')} and group "
                      f"{task.get('blockingGroupID')}, expected high and a group")
    if task["scheduledStart"] % 60 != 0:
        raise Failure(f"stored start {task['scheduledStart']} is not on a whole minute")
    wait_for("the editor to close", lambda: find(program.app, role="check box",
                                                   name="Remind me") is None)
    log("saved a reminder and a start time set through switches")


class Events:
    """The accessibility events of `types` the program sends while this
    lives, as a screen reader is told them (read as the GLib loop turns)."""

    def __init__(self, *types):
        import pyatspi
        self.pyatspi = pyatspi
        self.types = types
        self.seen = []
        for kind in types:
            pyatspi.Registry.registerEventListener(self.heard, kind)

    def heard(self, event):
        try:
            self.seen.append((event.type, event.source.getRoleName(), event.source.name,
                              event.detail1))
        except Exception:
            self.seen.append((event.type, None, None, event.detail1))

    def wait_for(self, what, condition, timeout=DEFAULT_TIMEOUT):
        from gi.repository import GLib
        context = GLib.MainContext.default()

        def turned():
            while context.iteration(False):
                pass
            return condition(self.seen)

        return wait_for(what, turned, timeout)

    def settle(self, seconds):
        """Hears what comes for `seconds` (heartbeats that must tell nothing)."""
        from gi.repository import GLib
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.iteration(False):
                pass
            time.sleep(POLL)

    def told(self):
        """What notifications said as they showed: what a screen reader (Orca)
        speaks of them."""
        return [event[2] for event in self.seen
                if event[0] == "object:state-changed:showing" and
                event[1] == "notification" and event[3] == 1]

    def close(self):
        for kind in self.types:
            self.pyatspi.Registry.deregisterEventListener(self.heard, kind)


def pickers_and_the_editor_speak(program):
    """The editor is a dialog named "Task details"; its steppers are named by
    what they set, their values as values; a picker's choice is the selected
    entry of its list, and a change by the keyboard is told."""
    act(program.find("the row's edit button", role="push button", name="Edit " + TASK), "Press")
    dialog = program.find("the editor", role="dialog", name="Task details")
    estimate = program.find("the Estimate stepper", role="spin button", name="Estimate")
    if estimate.queryValue().currentValue != 25:
        raise Failure(f"Estimate reads {estimate.queryValue().currentValue}, expected 25")
    picker = program.find("the Priority picker", role="combo box", name="Priority")

    def chosen():
        return [item.name for item in list_entries(picker)
                if has_state(item, program.pyatspi.STATE_SELECTED)]

    wait_for("Normal to be the chosen priority", lambda: chosen() == ["Normal"])
    events = Events("object:state-changed:selected")
    try:
        if not picker.queryComponent().grabFocus():
            raise Failure("the Priority picker took no focus")
        wait_for("the focus on the Priority picker",
                 lambda: has_state(picker, program.pyatspi.STATE_FOCUSED))
        program.pyatspi.Registry.generateKeyboardEvent(0xFF54, None,
                                                       program.pyatspi.KEY_SYM)  # Down
        wait_for("Low to be the chosen priority", lambda: chosen() == ["Low"])
        # The entry now selected is told by name, which is what a screen
        # reader speaks (the picker's own name stays "Priority").
        told = events.wait_for(
            "Low told as selected",
            lambda seen: [event for event in seen
                          if event[0] == "object:state-changed:selected" and
                          event[2] == "Low" and event[3] == 1])
    finally:
        events.close()
    act(find(dialog, role="push button", name="Cancel"), "Press")
    wait_for("the editor to close",
             lambda: find(program.app, role="dialog", name="Task details") is None)
    log(f"the editor is named; Down on Priority chose Low, told as {told[0][0]}")


def list_entries(picker):
    """The entries of a picker's list, shown or not."""
    stack = children(picker)
    entries = []
    while stack:
        node = stack.pop(0)
        if node.getRoleName() == "list item":
            entries.append(node)
        else:
            stack.extend(children(node))
    return entries


def choose(program, caption, entry):
    """Chooses `entry` of the picker named `caption` as a screen reader does:
    opens it and toggles the entry of its list."""
    picker = program.find(f"the {caption} picker", role="combo box", name=caption)
    act(picker, "ShowMenu")
    item = wait_for(f"the entry {entry}", lambda: find(picker, role="list item", name=entry))
    act(item, "Toggle")
    wait_for(f"{caption} to read {entry}",
             lambda: find(picker, role="list item", name=entry, shown_only=False) and
             not has_state(find(picker, role="list", shown_only=False),
                           program.pyatspi.STATE_SHOWING))
    log(f"chose {entry} for {caption} from its list")


def choose_strict_and_custom(program):
    program.sidebar("Blocking")
    strict = program.find("the Strict segment", role="radio button", name="Strict")
    act(strict, "Press")
    custom = program.find("the Custom segment", role="radio button", name="Custom")
    act(custom, "Toggle")
    minutes = program.find("the custom minutes", role="spin button", name="Custom minutes")
    if minutes.queryValue().currentValue != 90:
        raise Failure(f"Custom minutes read {minutes.queryValue().currentValue}, expected 90")
    minutes.queryValue().currentValue = 45
    wait_for("45 custom minutes", lambda: minutes.queryValue().currentValue == 45)
    checked = program.pyatspi.STATE_CHECKED
    holds_for("Strict and Custom chosen",
              lambda: has_state(strict, checked) and has_state(custom, checked) and
              not has_state(find(program.app, role="radio button", name="Flexible"), checked),
              2.5)
    log("chose Strict and a custom duration of 45 minutes")


def edit_a_card_and_escape(program):
    """Opens the editor with a Week card's "Edit" and closes it with Escape:
    the focus is back on that card, and on nothing else."""
    import pyatspi
    program.sidebar("Week")
    activate_window(program)
    card = program.find("the task's card", name=TASK, role="list item", shown_only=False)
    act(card, "Edit")
    remind = program.find("the editor", role="check box", name="Remind me")
    # The sheet is a window of its own: a click on it (left of a switch)
    # makes it the active one, as the server has no window manager.
    x, y, width, height = remind.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x - 8, y + height // 2, "b1c")
    wait_for("the editor active", lambda: has_state(remind, pyatspi.STATE_SHOWING) and
             find(program.app, role="dialog", contains="") is not None and
             has_state(find(program.app, role="dialog", contains=""), pyatspi.STATE_ACTIVE))
    pyatspi.Registry.generateKeyboardEvent(0xFF1B, None, pyatspi.KEY_SYM)  # Escape
    wait_for("the editor to close",
             lambda: find(program.app, role="check box", name="Remind me") is None)
    card = program.find("the task's card", name=TASK, role="list item", shown_only=False)
    wait_for("the focus back on the card", lambda: has_state(card, pyatspi.STATE_FOCUSED))
    week = program.find("the sidebar row Week", role="list item", name="Week")
    holds_for("the card alone focused",
              lambda: has_state(card, pyatspi.STATE_FOCUSED) and
              not has_state(week, pyatspi.STATE_FOCUSED), 1.0)
    log("Escape closed the editor; the focus went back to the card that opened it")


def move_to_unscheduled(program, session):
    program.sidebar("Week")
    # The card may be in a column off screen (a day late in the week).
    card = program.find("the task's card", name=TASK, role="list item", shown_only=False)
    # A menu button (its role's name differs between versions of the bridge).
    move = wait_for("the card's Move button", lambda: find(card, name="Move", shown_only=False))
    act(move, "ShowMenu")
    entry = wait_for("the Unscheduled entry of the Move menu",
                     lambda: find(move, role="menu item", name="Unscheduled"))
    act(entry, "Press")
    wait_for("the task unscheduled in state.json",
             lambda: "plannedDay" not in (session.stored_task(TASK) or {"plannedDay": 0}))
    log("moved the Week card to Unscheduled through its menu")


ERRANDS = ("First errand", "Second errand", "Third errand", "Fourth errand")


def stored_status(session, title):
    return (session.stored_task(title) or {}).get("status")


def focused_button(program, name):
    node = find(program.app, role="push button", name=name)
    return node is not None and has_state(node, program.pyatspi.STATE_FOCUSED)


def keys_and_clicks_on_today(program, session):
    program.sidebar("Today")
    field = program.find("the quick-add field", role="text", name="New task title")
    for title in ERRANDS:
        field.queryEditableText().setTextContents(title)
        add = program.find("the Add button", role="push button", name="Add")
        wait_for("Add to be enabled", lambda: has_state(add, program.pyatspi.STATE_ENABLED))
        act(add, "Press")
        wait_for(f"{title} in state.json", lambda: session.stored_task(title))
        # The model empties the field once the task is added.
        wait_for("the field emptied", lambda: field.queryText().getText(0, -1) == "")
    first, second, third, fourth = ERRANDS
    activate_window(program)

    # Return presses the focused button; the focus stays in the card, on the
    # button that took its place, never in the quick-add field.
    steps = (("Start Focus", "active", "Pause"), ("Pause", "paused", "Resume Focus"))
    for pressed, status, then in steps:
        press_return(program.find(f"the {pressed} button", role="push button", name=pressed))
        wait_for(f"{first} {status}", lambda: stored_status(session, first) == status)
        wait_for(f"the focus on {then}", lambda: focused_button(program, then))
    log("Return pressed Start Focus and Pause; the focus stayed on the card's first button")

    # A double-click on "Resume Focus" resumes and does not pause again.
    double_click(program.find("the Resume Focus button", role="push button",
                              name="Resume Focus"))
    wait_for(f"{first} active", lambda: stored_status(session, first) == "active")
    holds_for(f"{first} in focus", lambda: stored_status(session, first) == "active", 1.5)

    press_return(program.find("the Done button", role="push button", name="Done"))
    wait_for(f"{first} completed", lambda: stored_status(session, first) == "completed")
    wait_for("the focus on Start Focus", lambda: focused_button(program, "Start Focus"))

    # A double-click on "Start Focus" starts and does not pause.
    double_click(program.find("the Start Focus button", role="push button",
                              name="Start Focus"))
    wait_for(f"{second} active", lambda: stored_status(session, second) == "active")
    holds_for(f"{second} in focus", lambda: stored_status(session, second) == "active", 1.5)
    log("double-clicks on Resume Focus and Start Focus did not pause")

    # A double-click on a done circle completes its row only, not the one
    # that slides under the pointer.
    double_click(program.find(f"the done circle of {third}", role="push button",
                              name=f"Mark {third} done"))
    wait_for(f"{third} completed", lambda: stored_status(session, third) == "completed")
    holds_for(f"{fourth} still open", lambda: stored_status(session, fourth) == "pending", 1.5)
    log("a double-click on a done circle completed one task")

    completed = program.find("the completed group", role="push button", name="Completed (2)")
    if not has_state(completed, program.pyatspi.STATE_EXPANDABLE) or \
            has_state(completed, program.pyatspi.STATE_EXPANDED):
        raise Failure("Completed (2) does not read as collapsed and expandable")
    press_return(completed)
    wait_for("Completed (2) expanded",
             lambda: has_state(completed, program.pyatspi.STATE_EXPANDED))
    log("Return expanded Completed (2)")

    # Alt+Up in a row of the queue moves it up, above the task in focus; the
    # row tells of the keys.
    import pyatspi
    edit = program.find(f"the edit button of {fourth}", role="push button",
                        name=f"Edit {fourth}")

    def position(title):
        return (session.stored_task(title) or {}).get("manualPosition", 0)

    if not edit.queryComponent().grabFocus():
        raise Failure(f"the edit button of {fourth} took no focus")
    wait_for(f"the focus on Edit {fourth}", lambda: has_state(edit, pyatspi.STATE_FOCUSED))
    events = Events("object:property-change:accessible-name")
    try:
        alt = 1 << 3  # Mod1
        pyatspi.Registry.generateKeyboardEvent(alt, None, pyatspi.KEY_LOCKMODIFIERS)
        pyatspi.Registry.generateKeyboardEvent(0xFF52, None, pyatspi.KEY_SYM)  # Up
        pyatspi.Registry.generateKeyboardEvent(alt, None, pyatspi.KEY_UNLOCKMODIFIERS)
        wait_for(f"{fourth} above {second}", lambda: position(fourth) < position(second))
        # Its new place is told on the control with the focus, which a screen
        # reader speaks.
        told = events.wait_for(
            f"the new place of {fourth} told",
            lambda seen: [event[2] for event in seen
                          if event[1] == "push button" and
                          (event[2] or "").startswith(f"Edit {fourth}. Place ") and
                          (event[2] or "").endswith(" in your queue.")])
    finally:
        events.close()
    wait_for(f"the focus still on Edit {fourth}",
             lambda: has_state(edit, pyatspi.STATE_FOCUSED))
    row = edit.parent
    if row.name != fourth or "Alt+Up" not in (row.description or ""):
        raise Failure(f"the row '{row.name}' tells of no Alt+Up: '{row.description}'")
    log(f"Alt+Up moved {fourth} above {second}; the focus stayed on the row, told "
        f"'{told[0]}'")


def add_a_domain_with_return(program, session):
    program.sidebar("Blocking")
    domains = program.find("the domain list", role="list", name="Blocked domains")
    rows = wait_for("the domains as list items",
                    lambda: [item.name for item in children(domains)
                             if item.getRoleName() == "list item"])
    if "facebook.com" not in rows:
        raise Failure(f"the domain list reads {rows}")
    field = program.find("the domain field", role="text", name="Domain")
    field.queryEditableText().setTextContents("news.example")
    add = program.find("the Add button", role="push button", name="Add")
    wait_for("Add to be enabled", lambda: has_state(add, program.pyatspi.STATE_ENABLED))
    press_return(add)

    def stored_domains():
        with open(session.state_file(), encoding="utf-8") as file:
            groups = json.load(file).get("groups") or []
        return [rule.get("domain") for group in groups for rule in group.get("rules", [])]

    wait_for("news.example in state.json", lambda: "news.example" in stored_domains())
    wait_for("the focus back on the domain field",
             lambda: has_state(field, program.pyatspi.STATE_FOCUSED))
    log("Return on Add added the domain; the focus went back to the field")

    # Return in the field does what "Add" does; the focus stays there.
    field.queryEditableText().setTextContents("video.example")
    wait_for("Add to be enabled", lambda: has_state(add, program.pyatspi.STATE_ENABLED))
    press_return(field)
    wait_for("video.example in state.json", lambda: "video.example" in stored_domains())
    wait_for("the field emptied", lambda: field.queryText().getText(0, -1) == "")
    holds_for("the focus on the domain field",
              lambda: has_state(field, program.pyatspi.STATE_FOCUSED), 1.0)
    log("Return in the domain field added the domain")


def status_changes_are_spoken(program, session):
    """Each status change a sighted user notices reaches the accessibility bus
    once, as a notification that shows, named by the new status: a backup, an
    export, the data file going missing and coming back. The heartbeats in
    between tell nothing, and the focus stays where it was."""
    program.sidebar("Data Safety")
    activate_window(program)
    events = Events("object:state-changed:showing")
    try:
        act(program.find("Back Up Now", role="push button", name="Back Up Now"), "Press")
        events.wait_for("the backup told", lambda seen: [
            text for text in events.told() if text.startswith("Backed up today at ")])
        events.settle(2.5)
        backed_up = events.told()
        if len(backed_up) != 1:
            raise Failure(f"Back Up Now was told as {backed_up}, not once")

        exported = os.path.join(session.documents, "Status Export.json")
        act(program.find("the Export button", role="push button",
                         name="Export Backup\u2026"), "Press")
        dialog = program.find("the save panel", role="dialog", contains="")
        name_field = wait_for("the panel's file name", lambda: find(dialog, role="text"))
        name_field.queryEditableText().setTextContents(exported)
        act(wait_for("the panel's Save button",
                     lambda: find(dialog, role="push button", name="Save")), "Press")
        events.wait_for("the export told", lambda seen: len(events.told()) >= 2)
        events.settle(2.5)
        if events.told()[1:] != ["Exported \u00b7 Status Export.json"]:
            raise Failure(f"the export was told as {events.told()[1:]}")

        # The data file goes: the window's status line says so, and offers
        # the latest state backup, whose restore is told on the status line
        # and on the page.
        os.remove(session.state_file())
        events.wait_for("the missing file told",
                        lambda seen: "Data file missing" in events.told())
        restore = program.find("Restore State Backup", role="push button",
                               name="Restore State Backup")
        act(restore, "Press")
        events.wait_for("the restore told", lambda seen: "Ready" in events.told())
        events.settle(2.5)
        after = events.told()[2:]
        restored = [text for text in after if text.startswith("Restored \u00b7 state-")]
        if after.count("Data file missing") != 1 or after.count("Ready") != 1 or \
                len(restored) != 1 or len(after) != 3:
            raise Failure(f"the missing file and its restore were told as {after}")
    finally:
        events.close()
    log(f"status changes were spoken once each: {backed_up + events.told()[1:]}")


def no_words_of_another_maker(program):
    """No node of the program, shown or hidden, speaks of a phone, a Mac or
    their accounts and settings, which this computer does not have; the
    Devices page says plainly what it can do."""
    import re
    program.sidebar("Devices")
    program.find("the Devices page's header", role="label",
                 contains="run on this computer alone")
    words = re.compile(r"\b(iPhone|iOS|Mac|macOS|iCloud|System Settings|Screen Time)\b")
    found = []
    stack = [program.app]
    while stack:
        node = stack.pop()
        try:
            texts = [node.name or "", node.description or ""]
        except Exception:
            continue
        found.extend(text for text in texts if words.search(text))
        stack.extend(children(node))
    if found:
        raise Failure(f"the tree speaks of another maker's devices: {sorted(set(found))}")
    log("no node, shown or hidden, names a phone, a Mac or their settings")


def card_title(day, number):
    return f"Card {day.isoformat()} #{number}"


def long_lists_are_read_whole(program, session):
    today = datetime.date.today()
    days = [today + datetime.timedelta(days=offset) for offset in range(-6, 7)]
    now = time.time() - REFERENCE_DATE
    optional = ("reminder", "scheduledStart", "startedAt", "completedAt", "lastSkippedAt",
                "activeSegmentStartedAt", "blockingGroupID", "plannedDay")

    def task(template, title, **fields):
        made = {key: value for key, value in template.items() if key not in optional}
        made.update(id=str(uuid.uuid4()).upper(), title=title, status="pending",
                    accumulatedFocusSeconds=0, skipCount=0)
        made.update(fields)
        return made

    def make(template):
        made = []
        for day in days:
            for number in range(CARDS_A_DAY):
                made.append(task(template, card_title(day, number), manualPosition=number,
                                 plannedDay={"year": day.year, "month": day.month,
                                             "day": day.day}))
        for number in range(COMPLETED):
            made.append(task(template, f"Finished {number}", status="completed",
                             completedAt=now - COMPLETED + number,
                             accumulatedFocusSeconds=60 * number))
        return made

    session.add_tasks(make)

    # The week shown holds seven of those days, each with all its cards,
    # the last ones of the week (off screen) too.
    program.sidebar("Week")

    def week_read():
        names = set(list_items(program.window()))
        counts = {day: sum(card_title(day, n) in names for n in range(CARDS_A_DAY))
                  for day in days}
        return counts if sorted(counts.values()).count(CARDS_A_DAY) == 7 else None

    counts = wait_for("every card of the week in the accessibility tree", week_read)
    partial = {day.isoformat(): count for day, count in counts.items()
               if count not in (0, CARDS_A_DAY)}
    if partial:
        raise Failure(f"days with only some of their cards in the tree: {partial}")
    shown = sorted(day for day, count in counts.items() if count == CARDS_A_DAY)
    log(f"found all {CARDS_A_DAY} cards of each day from {shown[0]} to {shown[-1]}, "
        f"{', '.join(day.strftime('%A') for day in shown[-3:])} included")

    program.sidebar("Review")
    completed = program.find("the completed tasks", role="list", name="Completed tasks",
                             shown_only=False)
    expected = [f"Finished {number}" for number in range(COMPLETED)]
    rows = wait_for("every completed task in the accessibility tree",
                    lambda: [name for name in list_items(completed) if name in expected]
                    == expected and expected)
    log(f"found all {len(rows)} rows of the completed tasks")


def export_then_switch_pages(program, session):
    existing = os.path.join(session.documents, "Kestrelane Backup.json")
    with open(existing, "w", encoding="utf-8") as file:
        file.write("an older backup\n")
    program.sidebar("Data Safety")
    act(program.find("the Export button", role="push button", name="Export Backup\u2026"),
        "Press")
    dialog = program.find("the save panel", role="dialog", contains="")
    name_field = wait_for("the panel's file name", lambda: find(dialog, role="text"))
    name_field.queryEditableText().setTextContents(existing)
    act(wait_for("the panel's Save button",
                 lambda: find(dialog, role="push button", name="Save")), "Press")
    program.find("the replace question", contains="already exists")
    log("the replace question is open")
    # The modal question does not stop assistive technology.
    program.sidebar("Today")
    program.find("the Today page", role="text", name="New task title")
    wait_for("the question to go with its page",
             lambda: find(program.app, contains="already exists") is None)
    holds_for("the program running", lambda: session.app.poll() is None, 2.0)
    with open(existing, encoding="utf-8") as file:
        if file.read() != "an older backup\n":
            raise Failure("the existing file was replaced")
    log("switched pages with the replace question open; the program keeps running")


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open("/etc/hosts", "rb") as file:
        hosts_before = file.read()
    session = Session(sys.argv[1])
    try:
        session.start_bus()
        session.start_program()
        program = Program(session)
        add_a_task(program, session)
        pickers_and_the_editor_speak(program)
        edit_the_task(program, session)
        choose_strict_and_custom(program)
        edit_a_card_and_escape(program)
        move_to_unscheduled(program, session)
        keys_and_clicks_on_today(program, session)
        add_a_domain_with_return(program, session)
        status_changes_are_spoken(program, session)
        no_words_of_another_maker(program)
        long_lists_are_read_whole(program, session)
        export_then_switch_pages(program, session)
        session.check_running()
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        session.stop()
        return 1
    except BaseException:
        session.stop()
        raise
    status = session.stop()
    if status != 0:
        print(f"FAILED: the program ended with status {status} on SIGTERM", file=sys.stderr)
        return 1
    with open("/etc/hosts", "rb") as file:
        if file.read() != hosts_before:
            print("FAILED: /etc/hosts changed", file=sys.stderr)
            return 1
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
