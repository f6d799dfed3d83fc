#!/usr/bin/python3
"""A stand-in for KDE's power management (PowerDevil's policy agent), to which KDE's screen locker
hands each screen saver inhibit it takes. Prints "ready" once it owns its name, then one line a
call: "AddInhibition SENDER TYPES APP REASON" and "ReleaseInhibition SENDER COOKIE"."""
from gi.repository import Gio, GLib

XML = """
<node><interface name="org.kde.Solid.PowerManagement.PolicyAgent">
  <method name="AddInhibition">
    <arg direction="in" type="u"/><arg direction="in" type="s"/><arg direction="in" type="s"/>
    <arg direction="out" type="u"/>
  </method>
  <method name="ReleaseInhibition"><arg direction="in" type="u"/></method>
</interface></node>"""

cookies = [0]


def on_call(_connection, sender, _path, _interface, method, parameters, invocation):
    print(method, sender, *[str(value) for value in parameters.unpack()], flush=True)
    if method == "AddInhibition":
        cookies[0] += 1
        invocation.return_value(GLib.Variant("(u)", (cookies[0],)))
    else:
        invocation.return_value(None)


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/org/kde/Solid/PowerManagement/PolicyAgent", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0],
                    on_call, None, None)
Gio.bus_own_name_on_connection(bus, "org.kde.Solid.PowerManagement.PolicyAgent", Gio.BusNameOwnerFlags.NONE,
                               lambda _connection, _name: print("ready", flush=True), None)
GLib.MainLoop().run()
