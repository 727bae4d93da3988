"""The clock's accessibility tree read with pyatspi, then walked by Orca from the keyboard.

Started by run-a11y inside a private session bus, with HOME and the XDG folders in a scratch
folder. Prints what it checked and what Orca said; exits 1 at the first table it fails.
"""
import atexit
import os
import re
import shutil
import signal
import subprocess
import sys
import time

TAVI, SCRATCH = os.path.abspath(sys.argv[1]), sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
SETTINGS = os.path.join(HERE, "..", "data", "settings", "example.ini")
SLOTS = ["Programer", "Japanese", "English", "German", "Korean", "Chinese", "French",
         "Spanish", "Italian"] + ["User%02d" % i for i in range(1, 21)]

procs = []
failures = []


def start(cmd, **kw):
    p = subprocess.Popen(cmd, **kw)
    procs.append(p)
    return p


def stop(p):
    if p.poll() is None:
        p.terminate()
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


@atexit.register
def stop_all():
    for p in reversed(procs):
        stop(p)


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def wait_for(predicate, timeout=10.0, step=0.1):
    """Waits for something the clock, the bus or Orca does by itself (real asynchrony)."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


# ---- the private display, the accessibility bus, the clock --------------------------------
read_end, write_end = os.pipe()
xvfb = start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
              "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
os.close(write_end)
display = b""
while not display.endswith(b"\n"):
    chunk = os.read(read_end, 16)
    if not chunk:
        sys.exit("Xvfb did not start")
    display += chunk
os.environ["DISPLAY"] = ":" + display.decode().strip()

start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stderr=subprocess.DEVNULL)
time.sleep(0.5)

import pyatspi  # noqa: E402  (reads DISPLAY and the session bus when first used)

work = os.path.join(SCRATCH, "work")
shutil.copy(SETTINGS, os.path.join(work, "tavi01.ini"))
env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
           QT_ACCESSIBILITY="1")
clock_log = open(os.path.join(SCRATCH, "clock.log"), "w")
clock = start([TAVI], cwd=work, env=env, stderr=clock_log)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        try:
            if a is not None and a.name == "tavi" and a.childCount > 0:
                return a
        except Exception:
            pass
    return None


def states(o):
    return set(o.getState().getStates())


def showing(o):
    return pyatspi.STATE_SHOWING in states(o)


def descendants(o, inside_popups=False):
    for i in range(o.childCount):
        c = o.getChildAtIndex(i)
        if c is None:
            continue
        yield c
        role = c.getRole()
        # A list's popup and the menus are read when they open, not here.
        if not inside_popups and role in (pyatspi.ROLE_LIST, pyatspi.ROLE_MENU_BAR):
            continue
        yield from descendants(c, inside_popups)


def actions(o):
    try:
        a = o.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def press(o, name="Press"):
    a = o.queryAction()
    for i in range(a.nActions):
        if a.getName(i) == name:
            return a.doAction(i)
    raise AssertionError("%s has no action %s" % (o.name, name))


def relation_targets(o, kind):
    out = []
    for r in o.getRelationSet():
        if r.getRelationType() == kind:
            out += [r.getTarget(i) for i in range(r.getNTargets())]
    return out


def text_of(o):
    try:
        t = o.queryText()
    except NotImplementedError:
        return None
    return t.getText(0, -1)


def frame(app, title_pattern):
    for i in range(app.childCount):
        f = app.getChildAtIndex(i)
        if f is not None and re.fullmatch(title_pattern, f.name or "") and showing(f):
            return f
    return None


def by_name(root, name, role=None):
    for o in descendants(root):
        if o.name == name and (role is None or o.getRole() == role):
            return o
    return None


def focused(root):
    for o in descendants(root):
        if pyatspi.STATE_FOCUSED in states(o):
            return o
    return None


CONTROL_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT,
                 pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_IMAGE, pyatspi.ROLE_TOGGLE_BUTTON}


def check_controls(window, where):
    """Every control shown has a name of its own: not empty, not its value, not repeated."""
    names = {}
    for o in descendants(window):
        if o.getRole() not in CONTROL_ROLES or not showing(o):
            continue
        name = (o.name or "").strip()
        role = o.getRoleName()
        check(bool(name), "%s: %s has a name" % (where, role))
        value = text_of(o)
        if o.getRole() == pyatspi.ROLE_COMBO_BOX:
            edits = [c for c in descendants(o) if c.getRole() == pyatspi.ROLE_TEXT]
            value = text_of(edits[0]) if edits else None
            for e in edits:
                check(e.name == o.name, "%s: the edit field of %r has its name (%r)"
                      % (where, o.name, e.name))
        if value and o.getRole() != pyatspi.ROLE_PUSH_BUTTON:
            check(name != value.strip(), "%s: %r is not named by its value" % (where, name))
        if o.getRole() != pyatspi.ROLE_TEXT or not isinstance(o.parent, type(None)):
            names.setdefault(name, []).append(role)
    for name, roles in names.items():
        # A list's edit field shares its list's name.
        distinct = [r for r in roles if r != "text"] if "combo box" in roles else roles
        check(len(distinct) == 1, "%s: one control named %r (%s)" % (where, name, roles))


# A sanitizer build starts slowly on a loaded machine.
app = wait_for(application, 90)
if not check(app is not None, "the clock's application is on the accessibility bus"):
    clock_log.flush()
    print("clock running: %s; its messages:" % (clock.poll() is None))
    print(open(os.path.join(SCRATCH, "clock.log"), errors="replace").read()[-3000:])
    sys.exit(1)
main = wait_for(lambda: frame(app, r".+\(\w+\)"), 10)
check(main is not None, "main window found: %r" % (main.name if main else None))

# ---- the tree ------------------------------------------------------------------------------
check_controls(main, "main")
time_label = next((o for o in descendants(main)
                   if re.fullmatch(r"\d\d:\d\d:\d\d (AM|PM)", o.name or "")), None)
expected = [
    ("Time", pyatspi.ROLE_PUSH_BUTTON, ["Press"]),
    ("Voice", pyatspi.ROLE_COMBO_BOX, ["ShowMenu"]),
    ("Time interval", pyatspi.ROLE_COMBO_BOX, ["ShowMenu"]),
    ("Start hour", pyatspi.ROLE_COMBO_BOX, ["ShowMenu"]),
    ("End hour", pyatspi.ROLE_COMBO_BOX, ["ShowMenu"]),
    ("alarm OFF", pyatspi.ROLE_PUSH_BUTTON, ["Press"]),
    ("Time Interval  1hour", pyatspi.ROLE_PUSH_BUTTON, ["Press"]),
    ("  Start  End", pyatspi.ROLE_PUSH_BUTTON, ["Press"]),
]
check(time_label is not None and time_label.getRole() == pyatspi.ROLE_PUSH_BUTTON
      and "Press" in actions(time_label),
      "the time reads with AM/PM and is a pressable button: %r"
      % (time_label.name if time_label else None))
for name, role, acts in expected:
    o = by_name(main, name)
    check(o is not None and o.getRole() == role and showing(o)
          and all(a in actions(o) for a in acts),
          "%r is a showing %s with %s" % (name, pyatspi.Atspi.Role.get_name(role), acts))

for hidden in ["Stop the alarm", "Stop the test", "Alarm test", "Replay", "Open",
               "Alarm time", "Alarm switched on", "Speak the alarm time"]:
    o = by_name(main, hidden)
    check(o is not None and not showing(o) and pyatspi.STATE_FOCUSABLE not in states(o),
          "%r is hidden and not focusable" % hidden)
face = next((o for o in descendants(main) if (o.name or "").startswith("Analog clock")), None)
check(face is not None and face.getRole() == pyatspi.ROLE_IMAGE and not showing(face),
      "the face is a hidden image (%r)" % (face.getRoleName() if face else None))


def labelled_by(name, label):
    o = by_name(main, name)
    return o is not None and any(t.name == label for t in
                                 relation_targets(o, pyatspi.RELATION_LABELLED_BY))


check(labelled_by("Alarm switched on", "alarm ON"), "alarm check box labelled by 'alarm ON'")

# Press through the action interface does what a click does.
schedule = by_name(main, "  Start  End")
press(schedule)
check(wait_for(lambda: schedule.name == " All Day", 3), "Press on the schedule label: All Day")
press(schedule)
check(wait_for(lambda: schedule.name == "  Start  End", 3), "Press again: Start End")

press(time_label)
check(wait_for(lambda: showing(face) and not showing(time_label), 3),
      "Press on the time shows the face")
check(re.fullmatch(r"Analog clock, \d\d:\d\d:\d\d (AM|PM)", face.name or "") is not None,
      "the face's name gives the time: %r" % face.name)
check("Press" in actions(face), "the face has a Press action")
press(face)
check(wait_for(lambda: showing(time_label) and not showing(face), 3),
      "Press on the face shows the digital time")

alarm = by_name(main, "alarm OFF")
press(alarm)
alarm_frame = by_name(main, "Alarm setting")
check(wait_for(lambda: showing(alarm_frame), 3), "Press on the alarm label opens the frame")
check(not showing(by_name(main, "Time")) and not showing(alarm)
      and not showing(by_name(main, "Voice")),
      "the controls under the frame are not showing")
check_controls(main, "alarm frame")
for name in ["Alarm time", "Alarm switched on", "O.K.: set the alarm", "Cancel: keep the alarm",
             "Speak the alarm time"]:
    o = by_name(main, name)
    check(o is not None and showing(o), "%r shows in the frame" % name)
press(by_name(main, "Cancel: keep the alarm"))
check(wait_for(lambda: not showing(alarm_frame), 3), "Cancel closes the frame")

# The Language Setting dialog, opened through its menu entry.
press(by_name(main, "Language Set", pyatspi.ROLE_MENU_ITEM)
      or next(o for o in descendants(main, True) if o.name == "Language Set"))
dialog = wait_for(lambda: frame(app, "Language Setting"), 5)
if check(dialog is not None, "the Language Setting dialog opens"):
    check_controls(dialog, "dialog")
    for slot in SLOTS:
        for name, role in [(slot + " voice", pyatspi.ROLE_CHECK_BOX),
                           (slot + " voice: folder", pyatspi.ROLE_TEXT),
                           (slot + " voice: type", pyatspi.ROLE_COMBO_BOX)]:
            o = by_name(dialog, name)
            check(o is not None and o.getRole() == role, "dialog row %r" % name)
    cancel = by_name(dialog, "Cancel: close the voices")
    check(cancel is not None and "Press" in actions(cancel), "the dialog's Cancel is pressable")
    press(cancel)
    check(wait_for(lambda: frame(app, "Language Setting") is None, 3), "Cancel hides the dialog")

tree_failures = len(failures)

# ---- Orca ----------------------------------------------------------------------------------
# A fresh clock, the focus on Time as at every start.
stop(clock)
clock = start([TAVI], cwd=work, env=env, stderr=clock_log)
app = wait_for(application, 90)
main = wait_for(lambda: app and frame(app, r".+\(\w+\)"), 10)
check(main is not None, "the clock started again for Orca")

speechd = os.path.join(os.environ["XDG_CONFIG_HOME"], "speech-dispatcher")
os.makedirs(speechd, exist_ok=True)
with open(os.path.join(speechd, "speechd.conf"), "w") as f:
    f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n')
log_path = os.path.join(SCRATCH, "orca.log")
# Orca writes its debug log through a buffer of its own; line by line, the walk can wait for
# what it says instead of pausing for as long as it might take.
LINE_BUFFERED_ORCA = r'''
import builtins, runpy, sys
log = sys.argv[1]
plain_open = builtins.open
def line_buffered(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode and not args and "buffering" not in kwargs:
        return plain_open(file, mode, 1, **kwargs)
    return plain_open(file, mode, *args, **kwargs)
builtins.open = line_buffered
sys.argv = ["orca"] + sys.argv[2:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
'''
orca = start([sys.executable, "-c", LINE_BUFFERED_ORCA, log_path,
              "-u", os.path.join(SCRATCH, "orca-prefs"), "--debug-file", log_path],
             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(4)

line_re = re.compile(r"^(\d\d):(\d\d):(\d\d)\.(\d+) - SPEECH OUTPUT: '(.*)'(\s?)\{")
midnight = time.mktime(time.strptime(time.strftime("%Y-%m-%d"), "%Y-%m-%d"))


log_read = {"at": 0, "rest": b"", "speech": []}


def spoken():
    """What Orca has said so far: (time, utterance), the echo of keys left out. The log is read
    on from where the last call stopped."""
    with open(log_path, "rb") as f:
        f.seek(log_read["at"])
        data = log_read["rest"] + f.read()
        log_read["at"] = f.tell()
    lines = data.split(b"\n")
    log_read["rest"] = lines.pop()  # a line not yet written whole
    for line in lines:
        m = line_re.match(line.decode(errors="replace"))
        if not m or m.group(6):  # a blank before the voice marks the echo of a key
            continue
        t = midnight + int(m.group(1)) * 3600 + int(m.group(2)) * 60 + int(m.group(3)) \
            + float("0." + m.group(4))
        log_read["speech"].append((t, m.group(5)))
    return list(log_read["speech"])


def said_all_since(t0, patterns):
    text = " | ".join(u for t, u in spoken() if t >= t0)
    position = 0
    for pattern in patterns:
        m = re.compile(pattern).search(text, position)
        if not m:
            return False
        position = m.end()
    return True


# Once what a stop must say has been said, the walk goes on after this long without a word.
QUIET = 0.4


def windows_named(pattern):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                         capture_output=True, text=True).stdout.split()
    return out


def focus_window(pattern):
    # No window manager runs on the private display: a new window is given the focus here,
    # as a window manager would give it.
    found = wait_for(lambda: windows_named(pattern), 5)
    if found:
        subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]], check=False)
    return bool(found)


TIME = r"\d\d:\d\d:\d\d (AM|PM)"
# label, keys, seconds to wait, what Orca must say (each a regular expression, in order),
# what it must not say; None for "nothing at all".
WALK = [
    ("window focused", [], 2.5, [r"Time push button", r"Speak the time now"], []),
    # The keypad's Enter is Orca's "where am I": it reaches Orca, which tells where the focus is.
    ("KP_Enter: where am I", ["KP_Enter"], 3, [r"Time push button"], []),
    ("Tab: interval list", ["Tab"], 1.2, [r"Time interval editable combo box", r"1hour"], []),
    ("Tab: start hour", ["Tab"], 1.2, [r"Start hour editable combo box", r"\b6\b"], []),
    ("Tab: end hour", ["Tab"], 1.2, [r"End hour editable combo box", r"\b18\b"], []),
    ("Tab: the time", ["Tab"], 1.2, [TIME + " push button", r"press Space for the analog"], []),
    ("Tab: alarm label", ["Tab"], 1.2, [r"alarm OFF push button", r"set the alarm time"], []),
    ("Tab: voice list", ["Tab"], 1.2, [r"Voice editable combo box", r"Japanese"], []),
    ("Tab: interval label", ["Tab"], 1.2, [r"Time Interval +1hour push button"], []),
    ("Tab: schedule label", ["Tab"], 1.2, [r"Start +End push button"], []),
    # Qt 6.4 reports a changed name with the object in place of the new name, and Orca 43
    # drops such a change as "the same name": the toggled caption is read at the next visit.
    ("Space: all day", ["space"], 1.2, None, []),
    ("Shift+Tab, Tab: all day read", ["shift+Tab", "Tab"], 1.5,
     [r"All Day push button", r"press Space for the start and end hours"], [r"for all day"]),
    ("Space: start end", ["space"], 1.2, None, []),
    ("Tab: Time", ["Tab"], 1.2, [r"Time push button"], []),
    ("10 s on Time", [], 10, None, []),
    ("Alt+S: Setting menu", ["alt+s"], 2.5, [r"Time Announce Interval"], []),
    ("Right: into the interval submenu", ["Right"], 1.5, [r"Nothing"], []),
    # Out of the submenu the entry that opened it is said again.
    ("Left: out of the submenu", ["Left"], 1.5, [r"Time Announce Interval"], []),
    ("Escape: back", ["Escape", "Escape"], 3, [r"Time push button"], []),
    ("F10: File menu", ["F10"], 1.5, [r"Language Set"], []),
    # From F10 the arrows walk the bar as from an access key; the Time button stays unsaid.
    ("Right: Language menu", ["Right"], 1.5, [r"Programer"], [r"Time push button"]),
    ("Left: File menu again", ["Left"], 1.5, [r"Language Set"], [r"Time push button"]),
    ("Escape: back again", ["Escape", "Escape"], 3, [r"Time push button"], []),
    # Two menus by their access keys, then Escape out of both: the focus is back on Time.
    ("Alt+F, Escape, Alt+L, Escape, Escape", ["alt+f", "Escape", "alt+l", "Escape", "Escape"], 4,
     [r"Time push button"], []),
    ("Shift+Tab x5: the time", ["shift+Tab"] * 5, 1.5, [TIME + " push button"], []),
    ("10 s on the time", [], 10, None, []),
    ("Space: the face", ["space"], 1.5, [r"Analog clock, " + TIME + " image"], []),
    ("Space: digital", ["space"], 1.5, [TIME + " push button"], [r"alarm OFF"]),
    ("Tab: alarm label again", ["Tab"], 1.2, [r"alarm OFF push button"], []),
    ("Space: the alarm frame", ["space"], 1.5, [r"Alarm time text", r"07:30 selected"],
     [r"07:3 selected"]),
    ("frame Tab: check box", ["Tab"], 1.2, [r"alarm ON check box|Alarm switched on"], []),
    ("frame Tab: O.K.", ["Tab"], 1.2, [r"O\.K\.: set the alarm push button"], []),
    ("frame Tab: Cancel", ["Tab"], 1.2, [r"Cancel: keep the alarm push button"], []),
    ("frame Tab: speak", ["Tab"], 1.2, [r"Speak the alarm time push button"], []),
    ("frame Tab: time field", ["Tab"], 1.2, [r"Alarm time text", r"07:30 selected"],
     [r"Voice|Time push|07:3 selected"]),
    ("Escape: frame closes", ["Escape"], 3, [r"alarm OFF push button"], [r"unselected"]),
    # Quiet for 1 hour by its access key: Orca says until when where the focus is, and so does the
    # Time button; then quiet until tomorrow and speak again, each said as it is chosen.
    ("Alt+S, Q: quiet for an hour", ["alt+s", "q"], 3,
     [r"Interval announcements are quiet until \d{1,2}:\d\d (AM|PM)"], []),
    ("Tab x4: Time while quiet", ["Tab"] * 4, 2.5,
     [r"Time push button", r"quiet until \d\d:\d\d (AM|PM)"], []),
    ("Alt+S, M: quiet until tomorrow", ["alt+s", "m"], 3,
     [r"Interval announcements are quiet until tomorrow \d{1,2}:\d\d (AM|PM)"], []),
    ("Alt+S, G: speak again", ["alt+s", "g"], 3, [r"Interval announcements speak"], []),
]
DIALOG = []
for slot in SLOTS:
    DIALOG += [slot + r" voice check box", slot + r" voice: folder text",
               slot + r" voice: type editable combo box"]
DIALOG += [r"O\.K\.: apply the voices push button", r"Cancel: close the voices push button"]

steps = []


def step(label, keys=(), pause=1.2, expect=None):
    """Types keys, then waits until Orca has said what expect lists and then fell quiet, or for
    pause seconds at most; without expect (a stop where nothing is to be said, or a deliberate
    idle spell) for pause seconds."""
    t0 = time.time()
    steps.append((label, t0))
    for k in keys:
        if k.startswith("alt+"):
            # Held as a person holds it: Alt down, the letter, Alt up.
            for action in (["keydown", "Alt_L"], ["key", k[4:]], ["keyup", "Alt_L"]):
                subprocess.run(["xdotool"] + action, check=True)
                time.sleep(0.3)
        else:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)
        time.sleep(0.15)
    end = time.time() + pause
    if not expect:
        time.sleep(max(0.0, end - time.time()))
        return
    wait_for(lambda: said_all_since(t0, expect), max(0.0, end - time.time()), 0.05)
    # Then quiet: what the stop says after its name and role belongs to it too.
    while time.time() < end:
        last = max([t for t, _ in spoken() if t >= t0], default=t0)
        if time.time() - last >= QUIET:
            break
        time.sleep(0.05)


focus_window(r".+\(\w+\)$")
for label, keys, pause, required, _ in WALK:
    step(label, keys, pause, required)
step("F10: File menu again", ["F10"], 2)
step("Enter: the dialog", ["Return"], 1.5)
focus_window("^Language Setting$")
time.sleep(2.5)
# The dialog opens on its first stop; each Tab goes to the next, the last back to the first.
for i in range(len(DIALOG)):
    step("dialog Tab %d" % (i + 1), ["Tab"], 1.8, [DIALOG[(i + 1) % len(DIALOG)]])
# Back to the last stop, Cancel, and Enter on it presses it as Space does.
step("dialog Shift+Tab: Cancel", ["shift+Tab"], 1.8, [DIALOG[-1]])
step("Enter on Cancel hides the dialog", ["Return"], 2)
check(wait_for(lambda: not windows_named("^Language Setting$"), 3),
      "Enter on Cancel hides the Language Setting dialog")
focus_window(r".+\(\w+\)$")
# The Options dialog's lists say their value on focus.
step("Alt+S, O: Options", ["alt+s", "o"], 2.5)
focus_window("^Options$")
time.sleep(1.5)
OPTIONS = [
    ("Options Tab x3: chime list", ["Tab"] * 3, 2.5,
     [r"Chime before interval announcements", r"\bOff\b"]),
    # Orca 43 says nothing of the change itself (Qt 6.4 tells it without the new text); the
    # new value is read at the next visit.
    ("Down: the next chime", ["Down"], 2, []),
    ("Shift+Tab: output list", ["shift+Tab"], 2, [r"Output", r"Follow the desktop's default"]),
    ("Tab: the chime again", ["Tab"], 2, [r"Chime before interval announcements", r"Built-in chime"]),
]
for label, keys, pause, required in OPTIONS:
    step(label, keys, pause, required)
step("Escape: Options closes", ["Escape"], 2)
focus_window(r".+\(\w+\)$")
# Setting > Alarms...: the list says its first row, the buttons their names, the editor its fields.
step("Alt+S, L: Alarms", ["alt+s", "l"], 2.5)
focus_window("^Alarms$")
time.sleep(1.5)
ALARMS = [
    ("Alarms Tab: Add", ["Tab"], 2, [r"Add.{0,12} push button"]),
    ("Alarms Shift+Tab: the list", ["shift+Tab"], 2, [r"the clock's alarm"]),
    ("Alarms Tab, Enter: the editor", ["Tab", "Return"], 3, []),
]
for label, keys, pause, required in ALARMS:
    step(label, keys, pause, required)
focus_window("^Add alarm$")
time.sleep(1.5)
step("editor Tab: enabled", ["Tab"], 2, [r"Enabled check box"])
step("editor Escape: closes", ["Escape"], 2)
focus_window("^Alarms$")
step("Alarms Escape: closes", ["Escape"], 2)
# The editor, given the focus, says its time field and what it holds.
ALARMS += [("Alarms Tab, Enter: the editor", [], 0, [r"Time", r"07:00"]),
           ("editor Tab: enabled", [], 0, [r"Enabled check box", r"checked"])]
steps.append(("end", time.time()))

orca.send_signal(signal.SIGTERM)
try:
    orca.wait(15)
except subprocess.TimeoutExpired:
    orca.kill()

speech = spoken()

said = {}
for i, (label, t0) in enumerate(steps[:-1]):
    said[label] = [u for t, u in speech if t0 <= t < steps[i + 1][1]]
    print("%-28s %4.1f s  %s" % (label, steps[i + 1][1] - t0, " | ".join(said[label])),
          flush=True)


def spoken_time_is_current(label, t0):
    m = re.search(r"(\d\d):(\d\d):(\d\d) (AM|PM)", " | ".join(said[label]))
    if not m:
        return False
    h = int(m.group(1)) % 12 + (12 if m.group(4) == "PM" else 0)
    spoken = h * 3600 + int(m.group(2)) * 60 + int(m.group(3))
    now = time.localtime(t0)
    at = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec
    return abs((spoken - at + 43200) % 86400 - 43200) <= 2


for (label, _, _, required, forbidden), (_, t0) in zip(WALK, steps):
    text = " | ".join(said[label])
    if required is None:
        check(not said[label], "Orca says nothing: %s" % label)
        continue
    for pattern in required:
        check(re.search(pattern, text) is not None, "Orca, %s: /%s/" % (label, pattern))
    for pattern in forbidden:
        check(re.search(pattern, text) is None, "Orca, %s: not /%s/" % (label, pattern))
    if TIME + " push button" in required:
        check(spoken_time_is_current(label, t0), "Orca, %s: the time now" % label)

# Orca may still be speaking one stop when the next Tab comes: the dialog's stops are found in
# order in all it said there, every one with its name and role.
dialog_text = " | ".join(u for label, _ in steps if label.startswith(("Enter: the dialog", "dialog"))
                         for u in said[label])
position = 0
for n, pattern in enumerate(DIALOG + DIALOG[:1]):
    m = re.compile(pattern).search(dialog_text, position)
    check(m is not None, "Orca, dialog stop %d: /%s/" % (n, pattern))
    if m:
        position = m.end()
for slot in SLOTS[:9]:
    # A whole folder name, never one letter short.
    check(re.search(r"\b%s\b" % slot, dialog_text) is not None
          and re.search(r"\b%s(\.| selected)" % slot[:-1], dialog_text) is None,
          "Orca reads the %s folder whole" % slot)
for label, _, _, required in OPTIONS + ALARMS:
    text = " | ".join(said[label])
    for pattern in required:
        check(re.search(pattern, text) is not None, "Orca, %s: /%s/" % (label, pattern))
check(re.search(r"unselected", " | ".join(said["editor Tab: enabled"])) is None,
      "Orca, editor Tab: enabled: not /unselected/")
if os.environ.get("TAVI_A11Y_KEEP"):
    shutil.copy(log_path, os.environ["TAVI_A11Y_KEEP"])

sys.exit(1 if failures else 0)
