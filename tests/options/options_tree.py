#!/usr/bin/python3
# Walks the Options dialog of a running clock through the accessibility bus, as a screen reader
# sees it: every control named (a list by the label it is labelled by), the Setting menu's new
# entries there. Run inside dbus-run-session and an X display:
#   options_tree.py TAVI WORKDIR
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
except ImportError:
    print("python3-pyatspi is not installed")
    sys.exit(77)

tavi, work = sys.argv[1], sys.argv[2]
# The registry must be up before the clock starts, or its bridge finds no bus.
desktop = pyatspi.Registry.getDesktop(0)
env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
clock = subprocess.Popen([tavi], cwd=work, env=env, stderr=subprocess.DEVNULL)
problems = []


try:
    window = []
    for _ in range(100):
        window = xdo("search", "--onlyvisible", "--class", "^tavi$")
        if window:
            break
        time.sleep(0.1)
    if not window:
        print("the clock window did not appear")
        sys.exit(1)
    app = None
    for _ in range(50):
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.get_process_id() == clock.pid:
                app = a
        if app:
            break
        time.sleep(0.1)
    if app is None:
        print("the clock is not on the accessibility bus")
        sys.exit(1)

    for entry in ("Options…", "Quiet for 1 hour", "Quiet until tomorrow", "Speak again"):
        if not find(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == entry):
            problems.append(f"no menu item '{entry}'")

    time.sleep(0.5)
    xdo("windowfocus", "--sync", window[0])
    # Alt selects the menu bar; Setting is its third menu; O is the access key of Options….
    xdo("key", "--window", window[0], "alt")
    time.sleep(0.3)
    xdo("key", "--window", window[0], "Right", "Right", "Down")
    time.sleep(0.5)
    xdo("key", "o")
    dialog = None
    for _ in range(50):
        dialog = find(app, lambda n: n.getRole() == pyatspi.ROLE_DIALOG and n.name == "Options")
        if dialog:
            break
        time.sleep(0.1)
    if dialog is None:
        print("the Options dialog is not on the accessibility bus")
        sys.exit(1)
    time.sleep(0.5)

    controls = {
        pyatspi.ROLE_SPIN_BUTTON: "spin button",
        pyatspi.ROLE_COMBO_BOX: "combo box",
        pyatspi.ROLE_CHECK_BOX: "check box",
        pyatspi.ROLE_PUSH_BUTTON: "push button",
    }
    seen = []
    for n in nodes(dialog):
        role = n.getRole()
        if role not in controls:
            continue
        # A list's name is its current item; what it is for comes from its label.
        named = labels_of(n) if role == pyatspi.ROLE_COMBO_BOX else [n.name]
        if not any(named):
            problems.append(f"{controls[role]} without a name (now '{n.name}')")
        if "&" in n.name:
            problems.append(f"{controls[role]} '{n.name}' shows its access key's '&'")
        if not n.getState().contains(pyatspi.STATE_FOCUSABLE):
            problems.append(f"{controls[role]} '{n.name}' cannot take the focus")
        seen.append(f"{controls[role]}: {named[0] if named else ''}")
    expected = [
        "spin button: Announcement volume", "spin button: Alarm volume", "combo box: Output:",
        "combo box: Chime before interval announcements:"] + [
        f"check box: Quiet on {d}day" for d in
        ("Mon", "Tues", "Wednes", "Thurs", "Fri", "Satur", "Sun")] + [
        "check box: Quiet while the desktop says do not disturb",
        "check box: Pause media players while the clock speaks",
        "check box: Start with the desktop session",
        "check box: Start in the tray without showing the window",
        "push button: O.K.", "push button: Cancel"]
    if seen != expected:
        problems.append("controls seen: " + "; ".join(seen))
    # A list that cannot be typed into offers its value as its text, which a screen reader
    # reads after its label.
    values = {}
    for n in nodes(dialog):
        if n.getRole() == pyatspi.ROLE_COMBO_BOX:
            named = labels_of(n)
            try:
                values[named[0] if named else n.name] = n.queryText().getText(0, -1)
            except NotImplementedError:
                values[named[0] if named else n.name] = None
    for label, value in (("Output:", "Follow the desktop's default"),
                         ("Chime before interval announcements:", "Off")):
        if values.get(label) != value:
            problems.append(f"the list {label} offers {values.get(label)!r} as its value, not {value!r}")
    note = find(dialog, lambda n: n.getRole() == pyatspi.ROLE_LABEL
                and n.name.startswith("Interval announcements"))
    if note is None:
        problems.append("no label saying whether interval announcements are quiet")
finally:
    clock.terminate()
    clock.wait(10)

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
