#!/usr/bin/python3
# A notification server speaking org.freedesktop.Notifications on the session bus, for the
# desktop tests. Prints "ready" once it owns the name, then one JSON line per Notify call.
# Lines on standard input: "inhibit 1" / "inhibit 0" set the Inhibited property (and signal it).
#   notification_server.py [answer|error|silent]
import json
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
        self.held = []  # replies never sent, in silent mode

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout, reply, error):
        say(call="Notify", app=str(app), replaces=int(replaces), icon=str(icon),
            summary=str(summary), body=str(body),
            urgency=int(hints.get("urgency", -1)))
        if mode == "silent":
            self.held.append(reply)
            return
        if mode == "error":
            error(dbus.exceptions.DBusException("no room for it", name=NAME + ".Error.Full"))
            return
        ident = int(replaces) or self.next_id
        if not replaces:
            self.next_id += 1
        reply(dbus.UInt32(ident))

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"]

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ("test server", "tavi tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="u")
    def CloseNotification(self, ident):
        say(call="CloseNotification", id=int(ident))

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

    def command(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words[:1] == ["inhibit"]:
            server.set_inhibited(words[1] == "1")
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    say(call="ready", name=owned.get_name())
    loop.run()


main()
