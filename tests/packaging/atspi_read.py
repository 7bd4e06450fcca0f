#!/usr/bin/python3
# Reads a program's windows through AT-SPI as a screen reader does. Starts the program given
# by the arguments, prints its main window's tree once the chart shows entries, gives the
# chart the focus, presses Down and prints the chart again once its selection has moved, opens
# the path list through the menu item's action, prints that dialog, closes it with its
# "Abbruch" button and ends the program. Lines: role "name" [states], indented by depth.
import subprocess
import sys
import time

import pyatspi

STATES = ((pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_SELECTED, "selected"),
          (pyatspi.STATE_CHECKED, "checked"))


def dump(node, depth=0):
    marks = "".join(" [%s]" % n for s, n in STATES if node.getState().contains(s))
    print("  " * depth + node.getRoleName() + ' "' + (node.name or "") + '"' + marks)
    if depth < 8:
        for child in node:
            if child is not None:
                dump(child, depth + 1)


def find(node, role, name=None):
    if node is None:
        return None
    if node.getRoleName() == role and (name is None or node.name == name):
        return node
    for child in node:
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def wait_for(what, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            found = what()
        except Exception:  # the tree changes while it is read
            found = None
        if found is not None:
            return found
        time.sleep(0.1)
    raise SystemExit("timed out waiting")


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() == "press":
            action.doAction(i)
            return
    raise SystemExit("no press action on " + node.name)


def selected(node):
    for child in node:
        if child is not None and child.getState().contains(pyatspi.STATE_SELECTED):
            return child.name
    return None


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "karu3":
            return app
    return None


def window(role):
    app = program()
    for w in app or []:
        if w is not None and w.getRoleName() == role:
            return w
    return None


child = subprocess.Popen(sys.argv[1:])
try:
    frame = wait_for(lambda: window("frame"))
    wait_for(lambda: find(frame, "list item"))
    print("== window")
    dump(frame)
    sys.stdout.flush()
    chart = find(frame, "list")
    first = wait_for(lambda: selected(chart))
    chart.queryComponent().grabFocus()
    wait_for(lambda: True if chart.getState().contains(pyatspi.STATE_FOCUSED) else None)
    pyatspi.Registry.generateKeyboardEvent(0xFF54, None, pyatspi.KEY_SYM)  # Down
    wait_for(lambda: True if selected(chart) not in (None, first) else None)
    print("== down")
    dump(chart)
    sys.stdout.flush()
    press(find(frame, "menu item", "Pfad wählen"))
    dialog = wait_for(lambda: window("dialog"))
    wait_for(lambda: find(dialog, "push button", "Abbruch"))
    print("== dialog")
    dump(dialog)
    press(find(dialog, "push button", "Abbruch"))
    wait_for(lambda: None if window("dialog") else True)
    print("== closed")
finally:
    child.terminate()
    child.wait(10)
