#!/usr/bin/python3
"""A stand-in for logind's manager on a private system bus, for xscreensaver-systemd, which ends
without one: it answers Inhibit with a pipe's end as the lock, and prints "ready" once it owns
org.freedesktop.login1."""
import os

from gi.repository import Gio, GLib

XML = """
<node><interface name="org.freedesktop.login1.Manager">
  <method name="Inhibit">
    <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="s"/>
    <arg direction="in" type="s"/><arg direction="out" type="h"/>
  </method>
  <signal name="PrepareForSleep"><arg type="b"/></signal>
</interface></node>"""

locks = []  # the other ends, kept open: the lock lasts as long as both are


def on_call(_connection, _sender, _path, _interface, _method, _parameters, invocation):
    reading, writing = os.pipe()
    locks.append(reading)
    invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), Gio.UnixFDList.new_from_array([writing]))


bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
bus.register_object("/org/freedesktop/login1", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], on_call, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.login1", Gio.BusNameOwnerFlags.NONE,
                               lambda _connection, _name: print("ready", flush=True), None)
GLib.MainLoop().run()
