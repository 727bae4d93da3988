#!/usr/bin/python3
# A notification server speaking org.freedesktop.Notifications on the session bus, for the
# desktop tests. Prints "ready" once it owns the name, then one JSON line per Notify and
# CloseNotification call. Lines on standard input: "inhibit 1" / "inhibit 0" set the Inhibited
# property (and signal it); "invoke <id> <key>" signals ActionInvoked as if the user chose key in
# notice id, "close <id> <reason>" NotificationClosed as if the user or a timeout closed it;
# "answer" sends the replies held in held mode. Modes: answer (the default); error; silent (never
# replies to Notify); held (replies to Notify when told "answer"); plain (shows no actions).
#   notification_server.py [answer|error|silent|held|plain]
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
PROPS = "org.freedesktop.DBus.Properties"
mode = sys.argv[1] if len(sys.argv) > 1 else "answer"


def say(**line):
    print(json.dumps(line), flush=True)


class Server(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.next_id = 1
        self.inhibited = False
        self.held = []  # replies not sent yet, in silent and held mode: (reply, id)
        self.open = set()  # the ids of the notices shown

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout, reply, error):
        say(call="Notify", app=str(app), replaces=int(replaces), icon=str(icon),
            summary=str(summary), body=str(body), actions=[str(a) for a in actions],
            urgency=int(hints.get("urgency", -1)), expire=int(timeout))
        if mode == "error":
            error(dbus.exceptions.DBusException("no room for it", name=NAME + ".Error.Full"))
            return
        # A notice closed meanwhile is not replaced: the new one gets an id of its own.
        ident = int(replaces)
        if ident not in self.open:
            ident = self.next_id
            self.next_id += 1
        self.open.add(ident)
        if mode in ("silent", "held"):
            self.held.append((reply, ident))
            return
        reply(dbus.UInt32(ident))

    def answer(self):
        held, self.held = self.held, []
        for reply, ident in held:
            reply(dbus.UInt32(ident))
        say(call="answered", count=len(held))

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return ["body"] if mode == "plain" else ["body", "actions"]

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ("test server", "tavi tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="u")
    def CloseNotification(self, ident):
        say(call="CloseNotification", id=int(ident))
        if ident not in self.open:
            raise dbus.exceptions.DBusException("no such notification", name=NAME + ".Error.Gone")
        self.closed(ident, 3)  # closed by a call

    def closed(self, ident, reason):
        self.open.discard(ident)
        self.NotificationClosed(dbus.UInt32(ident), dbus.UInt32(reason))

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, ident, reason):
        pass

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, ident, key):
        pass

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if interface == NAME and prop == "Inhibited":
            return dbus.Boolean(self.inhibited)
        raise dbus.exceptions.DBusException("no such property",
                                            name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Inhibited": dbus.Boolean(self.inhibited)} if interface == NAME else {}

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    def set_inhibited(self, value):
        self.inhibited = value
        self.PropertiesChanged(NAME, {"Inhibited": dbus.Boolean(value)}, [])
        say(call="Inhibited", value=value)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus)
    owned = dbus.service.BusName(NAME, bus, do_not_queue=True)  # kept: the name goes with it
    loop = GLib.MainLoop()

    def command(words):
        if words[:1] == ["inhibit"]:
            server.set_inhibited(words[1] == "1")
        elif words[:1] == ["invoke"]:
            server.ActionInvoked(dbus.UInt32(int(words[1])), words[2])
            say(call="invoked", id=int(words[1]), key=words[2])
        elif words[:1] == ["close"]:
            server.closed(int(words[1]), int(words[2]))
            say(call="closed", id=int(words[1]), reason=int(words[2]))
        elif words[:1] == ["answer"]:
            server.answer()

    pending = b""

    # Several lines may come at once: all of them are read from the descriptor and obeyed.
    def commands(source, condition):
        nonlocal pending
        chunk = os.read(sys.stdin.fileno(), 4096)
        if not chunk:
            loop.quit()
            return False
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for line in lines:
            command(line.decode().split())
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, commands)
    say(call="ready", name=owned.get_name())
    loop.run()


main()
