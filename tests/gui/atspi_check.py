"""What a screen reader hears of vamo-demo: run by tests/gui/atspi-check on its own X display
and session bus. It composes a list with the keys, downloads it, runs it on the simulated device,
lets the device go on after its wait, and listens to the accessibility events the program sends:
each announcement of the download and of the run is heard, and no list that lacks the focus
claims it. Every wait is bounded; the program is stopped however the check ends."""

import os
import subprocess
import sys
import time

import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)
DEMO, DATA = sys.argv[1], sys.argv[2]
TIMEOUT = float(os.environ.get("VAMO_ATSPI_TIMEOUT", "60"))

events = []  # (kind, role, name, text), in the order they came


def text_of(event):
    data = event.any_data
    if isinstance(data, str):
        return data
    try:
        return event.source.get_name()
    except GLib.Error:
        return ""


def heard(event):
    try:
        role = event.source.get_role_name()
        name = event.source.get_name()
    except GLib.Error:
        role, name = "", ""
    events.append((event.type, role, name, text_of(event)))


def pump(seconds):
    """Runs the main loop for this long at most, handling the events that come."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def wait_for(what, test, timeout=TIMEOUT):
    context = GLib.MainContext.default()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        found = test()
        if found:
            return found
        time.sleep(0.02)
    fail("waited %.0f s in vain for %s" % (timeout, what))


failures = []
demo = None


def fail(message):
    print("atspi-check: " + message, file=sys.stderr)
    print("atspi-check: events heard:", file=sys.stderr)
    for e in events[-60:]:
        print("  %s %s %r %r" % e, file=sys.stderr)
    stop()
    sys.exit(1)


def stop():
    if demo is not None and demo.poll() is None:
        demo.terminate()
        try:
            demo.wait(10)
        except subprocess.TimeoutExpired:
            demo.kill()
            demo.wait()


def find(node, role, name, depth=0):
    """The first showing descendant of this role (and name, unless None)."""
    if node is None or depth > 40:
        return None
    try:
        if node.get_role_name() == role and (name is None or node.get_name() == name):
            return node
        count = node.get_child_count()
    except GLib.Error:
        return None
    if role != "list" and node.get_role_name() in ("list", "tree", "table"):
        return None  # their lines are no controls
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        found = find(child, role, name, depth + 1)
        if found is not None:
            return found
    return None


def application():
    """The demo's application node: the one whose process it is."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == demo.pid:
                return app
        except GLib.Error:
            pass
    return None


def window(title_start):
    app = application()
    if app is None:
        return None
    for i in range(app.get_child_count()):
        w = app.get_child_at_index(i)
        try:
            if w is not None and w.get_name().startswith(title_start) and \
                    w.get_state_set().contains(Atspi.StateType.SHOWING):
                return w
        except GLib.Error:
            pass
    names = [app.get_child_at_index(i).get_name() for i in range(app.get_child_count())]
    if os.environ.get("VAMO_ATSPI_DEBUG"):
        print("windows:", names, file=sys.stderr)
    return None


def press(node, what):
    action = node.get_action_iface()
    if action is None:
        fail(what + " offers no action")
    for i in range(action.get_n_actions()):
        if action.get_action_name(i) == "Press":
            action.do_action(i)
            return
    fail(what + " offers no press action")


def said(text, since=0):
    """Whether this was announced since that event: a label's new name (Qt's bridge sends the
    change without the name, which is read when the event comes; what the program says at once
    it says as one)."""
    return any(kind == "object:property-change:accessible-name" and role == "label" and
               text in seen for kind, role, _, seen in events[since:])


def said_in_turn(lines, since=0):
    """Whether each of these lines, in this order, was announced since that event. The name is
    read when its event comes, so on a busy machine the event of one line may be read when the
    label already says a later one: such an event counts for the line it was sent for."""
    texts = [seen for kind, role, _, seen in events[since:]
             if kind == "object:property-change:accessible-name" and role == "label"]
    i = 0
    for seen in texts:
        if i == len(lines):
            break
        if lines[i] in seen:
            i += 1
            while i < len(lines) and lines[i] in seen:  # said at once, as one
                i += 1
        elif any(later in seen for later in lines[i + 1:]):
            i += 1  # read after the label had moved on
    return i == len(lines)


def focus_events(role, name, since=0):
    return [e for e in events[since:]
            if e[0] == "object:state-changed:focused" and e[1] == role and
            (name is None or e[2] == name)]


RETURN = 0xFF0D  # the key symbol


def key(symbol):
    Atspi.generate_keyboard_event(symbol, None, Atspi.KeySynthType.SYM)


listener = Atspi.EventListener.new(heard)
for kind in ("object:property-change:accessible-name", "object:state-changed:focused",
             "focus:"):
    listener.register(kind)

env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
           QT_ACCESSIBILITY="1")
demo = subprocess.Popen([DEMO, "--speed", "90"], cwd=DATA, env=env)
try:
    app = wait_for("the program in the accessibility tree", application)
    main = wait_for("the main window in the accessibility tree", lambda: window("vamo"))
    # The flag says the language and can be pressed; the two program lists say their page.
    flag = wait_for("the flag", lambda: find(main, "push button", "English"))
    if "Press" not in [flag.get_action_iface().get_action_name(i)
                       for i in range(flag.get_action_iface().get_n_actions())]:
        fail("the flag offers no press action")
    tabs = wait_for("the page tabs", lambda: find(main, "page tab", "KALDO Programs"))
    press(tabs, "the program page's tab")
    programs = wait_for("the program list", lambda: find(main, "list",
                                                         "KALDO programs, KALDO Programs"))

    # Two programs with Enter in the program list, focus on its first line.
    first = wait_for("the program list's first line",
                     lambda: programs.get_child_at_index(0) if programs.get_child_count() else None)
    box = first.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")
    wait_for("the focus in the program list",
             lambda: programs.get_state_set().contains(Atspi.StateType.FOCUSED), 10)
    pump(0.3)
    mark = len(events)
    key(RETURN)
    key(RETURN)
    control = wait_for("the control list", lambda: find(main, "list", "Control"), 10)
    wait_for("two programs in the control list", lambda: control.get_child_count() >= 3, 10)
    pump(0.5)
    # The end line reads as what it stands for, and claimed no focus from the program list.
    end_line = control.get_child_at_index(control.get_child_count() - 1).get_name()
    if end_line != "end of list":
        failures.append("the control list's end line reads %r" % end_line)
    stray = [e for e in focus_events("list item", None, mark) if e[2] in ("end of list", "--------")]
    if stray:
        failures.append("the control list's end line claimed the focus: %r" % stray)

    add_wait = find(main, "push button", "Add Wait")
    press(add_wait, "Add Wait")
    pump(0.5)
    press(find(main, "push button", "Download"), "Download")

    # The download: each new line is said, up to the offer to start.
    download = wait_for("the download dialog", lambda: window("Download"))
    lines = ["Calling the device...", "Reading the device state...",
             "Loading the control list...", "The device holds the control list.",
             "Press Start to begin."]
    wait_for("the download's lines " + repr(lines), lambda: said_in_turn(lines))
    start = wait_for("Start enabled", lambda: (lambda b: b if b is not None and b.get_state_set(
    ).contains(Atspi.StateType.ENABLED) else None)(find(download, "push button", "Start")), 10)
    press(start, "Start")

    # The run: the status text is said; with the focus on Wait the status list's new current
    # line claims no focus; the wait and the end are said.
    status = wait_for("the status dialog", lambda: window("Device Status"))
    wait_for("the status text of a running program", lambda: said("Running a program"))
    wrc = wait_for("Wait enabled", lambda: (lambda b: b if b is not None and b.get_state_set(
    ).contains(Atspi.StateType.ENABLED) else None)(find(status, "push button", "Wait")), 20)
    wrc.get_component_iface().grab_focus()
    wait_for("the focus on Wait",
             lambda: wrc.get_state_set().contains(Atspi.StateType.FOCUSED), 10)
    mark = len(events)
    wait_for("the device waiting for the operator",
             lambda: said("The device is waiting for the operator.", mark))
    stray = focus_events("list item", None, mark)
    if stray:
        failures.append("the status list claimed the focus while Wait had it: %r" % stray)
    cont = wait_for("Continue", lambda: find(status, "push button", "Continue"), 20)
    press(cont, "Continue")
    wait_for("the run's end", lambda: said("The control list has ended.", mark))
finally:
    stop()

if failures:
    for f in failures:
        print("atspi-check: " + f, file=sys.stderr)
    sys.exit(1)
print("atspi-check: every announcement heard, no stray focus")
