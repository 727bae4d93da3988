#!/usr/bin/python3
# A media player speaking MPRIS (org.mpris.MediaPlayer2.NAME) on the session bus, for the desktop
# tests. Prints "ready" once it owns its name, then one line per Play, Pause, PlayPause or Stop.
# It ends when its standard input closes.
#   mpris_player.py NAME Playing|Paused|Stopped
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PATH = "/org/mpris/MediaPlayer2"
ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
PROPS = "org.freedesktop.DBus.Properties"
name, status = sys.argv[1], sys.argv[2]


def say(**line):
    print(json.dumps(line), flush=True)


class Player(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.status = status

    def props(self, interface):
        if interface == PLAYER:
            return {"PlaybackStatus": self.status, "CanPlay": True, "CanPause": True,
                    "CanControl": True}
        if interface == ROOT:
            return {"Identity": name, "CanQuit": False, "CanRaise": False}
        return {}

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        values = self.props(interface)
        if prop not in values:
            raise dbus.exceptions.DBusException(
                "no such property", name="org.freedesktop.DBus.Error.UnknownProperty")
        return values[prop]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.props(interface)

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    def become(self, method, new_status):
        say(call=method)
        self.status = new_status
        self.PropertiesChanged(PLAYER, {"PlaybackStatus": new_status}, [])

    @dbus.service.method(PLAYER)
    def Play(self):
        self.become("Play", "Playing")

    @dbus.service.method(PLAYER)
    def Pause(self):
        self.become("Pause", "Paused")

    @dbus.service.method(PLAYER)
    def PlayPause(self):
        self.become("PlayPause", "Paused" if self.status == "Playing" else "Playing")

    @dbus.service.method(PLAYER)
    def Stop(self):
        self.become("Stop", "Stopped")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Player(bus)
    owned = dbus.service.BusName(ROOT + "." + name, bus, do_not_queue=True)  # kept: the name goes with it
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_HUP | GLib.IO_IN,
                      lambda s, c: (loop.quit(), False)[1] if not sys.stdin.readline() else True)
    say(call="ready", name=owned.get_name())
    loop.run()


main()
