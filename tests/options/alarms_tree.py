#!/usr/bin/python3
# Walks the Alarms dialog through the accessibility bus, as a screen reader sees it, and drives it
# from the keyboard: the rows named as the alarms read, every control of the editor named (a list
# by the label it is labelled by) and its value offered as text, a time that is no time of day
# refused with the focus back in the field, the focus on the list after an edit and an addition,
# and what O.K. hands back. Run inside dbus-run-session and an X display:
#   alarms_tree.py PROGRAM ARGUMENT ROW...
# PROGRAM ARGUMENT shows the dialog and prints, once it closes, "accepted" or "rejected" and a
# line "SECTION ROW" for each alarm; ROW... are the rows the list starts with: the clock's own
# alarm, [Alarm1] at 06:45 labelled Work on weekdays, [Alarm4]; the file keeps an [Alarm2].
# Exit status 0 all well, 1 something is missing (printed), 77 the bus cannot be used here.
import os
import subprocess
import sys
import time

# The helpers beside this script are read, not compiled into the source tree.
sys.dont_write_bytecode = True
try:
    import pyatspi
    from tree_walk import find, labels_of, nodes, xdo
    from gi.repository import GLib
except ImportError:
    print("python3-pyatspi is not installed")
    sys.exit(77)

program, argument, rows = sys.argv[1], sys.argv[2], sys.argv[3:]


def named(node):
    return f"{node.getRoleName()} {node.name!r}" if node is not None else "nothing"


# The registry must be up before the program starts, or its bridge finds no bus.
desktop = pyatspi.Registry.getDesktop(0)
# A screen reader reads what the focus events say the focus went to: its role and name, as they
# were then (the editor's controls are gone once it has closed).
focus_went = []


def on_focus(event):
    if event.detail1:
        try:
            focus_went.append(named(event.source))
        except GLib.GError:
            focus_went.append("something gone")


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
shown = subprocess.Popen([program, argument], env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
problems = []


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def has(node, state):
    return node.getState().contains(state)


def wait_for(what, seconds=5):
    # The focus events come through the main loop, which runs while it waits.
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while True:
        while context.iteration(False):
            pass
        found = what()
        if found or time.time() >= end:
            return found
        time.sleep(0.05)


def focus():
    return focus_went[-1] if focus_went else "nothing"


def focus_goes_to(description, after):
    if not wait_for(lambda: focus() == description):
        problems.append(f"after {after} the focus went to {focus()}, not to {description}")


def dialog_named(name):
    return find(app, lambda n: n.getRole() == pyatspi.ROLE_DIALOG and n.name == name
                and has(n, pyatspi.STATE_SHOWING))


def items(dialog):
    the_list = find(dialog, lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name == "Alarms")
    if the_list is None:
        return []
    return [the_list.getChildAtIndex(i) for i in range(the_list.childCount)]


def type_into(field, text):
    xdo("key", "ctrl+a")
    xdo("type", text)
    # A character typed through a borrowed key changes the keyboard map: the keys after it wait
    # until the field holds the text.
    if not wait_for(lambda: text_of(field) == text):
        problems.append(f"typing {text!r} left {text_of(field)!r} in {field.name}")


def editor_closes(name, after):
    if not wait_for(lambda: dialog_named(name) is None):
        problems.append(f"the editor did not close after {after}")
        return False
    return True


def check_row(dialog, index, text, after):
    # Without a window manager nothing gives the window the focus back when the editor closes;
    # the desktop would, so the walk does.
    xdo("windowfocus", "--sync", window[0])
    # The list, or its row: a screen reader then reads the selected row.
    if not wait_for(lambda: focus() in ("list 'Alarms'", f"list item {text!r}")):
        problems.append(f"after {after} the focus went to {focus()}, not to the list")
    rows_now = items(dialog)
    if len(rows_now) <= index:
        problems.append(f"after {after} the list has {len(rows_now)} rows")
        return
    row = rows_now[index]
    if row.name != text:
        problems.append(f"after {after} row {index} reads {row.name!r}, not {text!r}")
    if not has(row, pyatspi.STATE_SELECTED):
        problems.append(f"after {after} row {index} is not selected")


try:
    window = wait_for(lambda: xdo("search", "--onlyvisible", "--pid", str(shown.pid),
                                  "--name", "^Alarms$"), 10)
    if not window:
        print("the Alarms dialog did not appear")
        sys.exit(1)
    app = wait_for(lambda: next((a for a in (desktop.getChildAtIndex(i)
                                             for i in range(desktop.childCount))
                                 if a is not None and a.get_process_id() == shown.pid), None))
    if app is None:
        print("the dialog is not on the accessibility bus")
        sys.exit(1)
    dialog = wait_for(lambda: dialog_named("Alarms"))
    if dialog is None:
        print("no dialog named Alarms on the accessibility bus")
        sys.exit(1)

    if not wait_for(lambda: [n.name for n in items(dialog)] == rows):
        problems.append("rows: " + "; ".join(n.name for n in items(dialog)))
    buttons = {n.name: n for n in nodes(dialog) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON}
    if sorted(buttons) != sorted(["Add…", "Edit…", "Remove", "O.K.", "Cancel"]):
        problems.append("buttons: " + "; ".join(buttons))
    remove = buttons.get("Remove")
    if remove is not None and has(remove, pyatspi.STATE_SENSITIVE):
        problems.append("Remove can be pressed on the clock's own alarm")

    xdo("windowfocus", "--sync", window[0])
    # The list given the focus says its current row.
    focus_goes_to(f"list item {rows[0]!r}", "the dialog opened")
    xdo("key", "Down")
    focus_goes_to(f"list item {rows[1]!r}", "Down")
    if remove is not None and not wait_for(lambda: has(remove, pyatspi.STATE_SENSITIVE)):
        problems.append("Remove cannot be pressed on a further alarm")
    xdo("key", "Return")
    editor = wait_for(lambda: dialog_named("Edit alarm"))
    if editor is None:
        print("Enter on a row opened no editor named 'Edit alarm'")
        for p in problems:
            print(p)
        sys.exit(1)
    focus_goes_to("text 'Time'", "the editor opened")

    controls = {
        pyatspi.ROLE_TEXT: "text",
        pyatspi.ROLE_ENTRY: "text",
        pyatspi.ROLE_SPIN_BUTTON: "spin button",
        pyatspi.ROLE_COMBO_BOX: "combo box",
        pyatspi.ROLE_CHECK_BOX: "check box",
        pyatspi.ROLE_PUSH_BUTTON: "push button",
    }
    seen = []
    values = {}
    for n in nodes(editor):
        role = n.getRole()
        if role not in controls:
            continue
        # A list's name is its current item; what it is for comes from its label.
        names = labels_of(n) if role == pyatspi.ROLE_COMBO_BOX else [n.name]
        if not any(names):
            problems.append(f"{controls[role]} without a name (now '{n.name}')")
        if "&" in n.name:
            problems.append(f"{controls[role]} '{n.name}' shows its access key's '&'")
        if not has(n, pyatspi.STATE_FOCUSABLE):
            problems.append(f"{controls[role]} '{n.name}' cannot take the focus")
        name = names[0] if names else ""
        seen.append(f"{controls[role]}: {name}")
        if role not in (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_PUSH_BUTTON):
            values[name] = text_of(n)
    expected = ["text: Time", "check box: Enabled"] + [
        f"check box: {d}day" for d in ("Mon", "Tues", "Wednes", "Thurs", "Fri", "Satur", "Sun")
    ] + ["check box: Once", "text: Label", "combo box: Voice:", "text: Sound file",
         "push button: Browse for the sound file", "spin button: Snooze minutes",
         "spin button: Ramp seconds", "spin button: Repeat", "push button: O.K.",
         "push button: Cancel"]
    if seen != expected:
        problems.append("editor controls seen: " + "; ".join(seen))
    # What a screen reader reads after each name: the row's alarm, the defaults beside it.
    for name, value in (("Time", "06:45"), ("Label", "Work"), ("Voice:", "Current voice"),
                        ("Sound file", ""), ("Snooze minutes", "9"),
                        ("Ramp seconds", "0, full volume at once"), ("Repeat", "21")):
        if values.get(name) != value:
            problems.append(f"{name} offers {values.get(name)!r} as its value, not {value!r}")
    days = find(editor, lambda n: n.name == "Days" and n.getRole() != pyatspi.ROLE_LABEL)
    if days is None or "every day" not in days.description:
        problems.append("the days' group does not say that no day ticked is every day")
    time_field = find(editor, lambda n: n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
                      and n.name == "Time")
    if time_field is None:
        print("the editor has no field named Time")
        for p in problems:
            print(p)
        sys.exit(1)

    # No time of day: refused, said, and the focus back on the field.
    type_into(time_field, "25:00")
    xdo("key", "Tab")  # O.K. from elsewhere, so that the focus has to come back
    focus_goes_to("check box 'Enabled'", "Tab from Time")
    xdo("key", "Return")
    focus_goes_to("text 'Time'", "25:00 was refused")
    if dialog_named("Edit alarm") is None:
        problems.append("the editor closed with 25:00 as its time")
    if not time_field.description.startswith("Time:") or "25:00" not in time_field.description:
        problems.append(f"Time's description says {time_field.description!r} after 25:00")
    if not find(editor, lambda n: n.getRole() == pyatspi.ROLE_LABEL
                and n.name.startswith("Time:") and has(n, pyatspi.STATE_SHOWING)):
        problems.append("no message shown under Time after 25:00")
    type_into(time_field, "05:30")
    xdo("key", "Return")
    if editor_closes("Edit alarm", "05:30"):
        check_row(dialog, 1, "05:30 Work, Monday to Friday, on", "the edit")

    # Add, pressed where Tab from the list leads: the new alarm gets the lowest section that is
    # neither used nor kept by the file, here Alarm3, and the focus comes from the button to it.
    xdo("key", "Tab")
    focus_goes_to("push button 'Add…'", "Tab from the list")
    xdo("key", "Return")
    if not wait_for(lambda: dialog_named("Add alarm")):
        problems.append("Enter on Add… opened no editor named 'Add alarm'")
    else:
        focus_goes_to("text 'Time'", "Add… opened the editor")
        xdo("key", "Return")
        if editor_closes("Add alarm", "Enter"):
            check_row(dialog, len(rows), "07:00, every day, on", "adding")

    # From the list, Tab reaches O.K. past Add…, Edit… and Remove.
    xdo("key", "Tab", "Tab", "Tab", "Tab")
    focus_goes_to("push button 'O.K.'", "four Tabs from the list")
    xdo("key", "Return")
    try:
        out, _ = shown.communicate(timeout=10)
    except subprocess.TimeoutExpired:
        out = ""
        problems.append("the dialog did not close with O.K.")
    said = out.splitlines()
    if said != ["accepted", "Alarm1 05:30 Work, Monday to Friday, on", f"Alarm4 {rows[2]}",
                "Alarm3 07:00, every day, on"]:
        problems.append("O.K. handed back: " + "; ".join(said))
finally:
    if shown.poll() is None:
        shown.terminate()
        shown.wait(10)

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
