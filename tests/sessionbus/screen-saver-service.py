#!/usr/bin/python3
"""A stand-in for a desktop's screen saver and session manager on a private session bus.

Owns org.freedesktop.ScreenSaver and org.gnome.SessionManager, and prints one line a happening,
flushed at once: "ready" once both names are owned, "inhibit NAME SENDER ARGS..." for each
Inhibit call, and "gone NAME SENDER" once the caller of a hold has left the bus, as the real
services see it. With --silent it never answers a call, as a service that hangs.
"""
import sys

from gi.repository import Gio, GLib

INTERFACES = {
    "org.freedesktop.ScreenSaver": ("/org/freedesktop/ScreenSaver", """
<node><interface name="org.freedesktop.ScreenSaver">
  <method name="Inhibit">
    <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="out" type="u"/>
  </method>
</interface></node>"""),
    "org.gnome.SessionManager": ("/org/gnome/SessionManager", """
<node><interface name="org.gnome.SessionManager">
  <method name="Inhibit">
    <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
    <arg direction="in" type="u"/><arg direction="out" type="u"/>
  </method>
</interface></node>"""),
}

silent = "--silent" in sys.argv[1:]
unanswered = []  # with --silent, the calls kept, so that none is answered by being dropped
owned = set()
watches = []


def say(*words):
    print(*words, flush=True)


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        say("inhibit", interface, sender, *[str(value) for value in parameters.unpack()])
        watches.append(Gio.bus_watch_name_on_connection(
            connection, sender, Gio.BusNameWatcherFlags.NONE, None,
            lambda _connection, name: say("gone", interface, name)))
        if silent:
            unanswered.append(invocation)
        else:
            invocation.return_value(GLib.Variant("(u)", (len(watches),)))

    def on_acquired(_connection, name):
        owned.add(name)
        if len(owned) == len(INTERFACES):
            say("ready")

    for name, (path, xml) in INTERFACES.items():
        info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
        bus.register_object(path, info, on_call, None, None)
        Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, on_acquired, None)
    GLib.MainLoop().run()


main()
