#pragma once

#include <dbus/dbus.h>

namespace runtime::sessionbus {

// libdbus, loaded the first time the session bus is asked for: after the first frame, on the
// thread that holds the screen on, so that the start-up neither loads it nor waits for it.
struct BusLibrary {
    decltype(&dbus_error_init) errorInit;
    decltype(&dbus_error_free) errorFree;
    decltype(&dbus_address_escape_value) addressEscapeValue;
    decltype(&dbus_free) free;
    decltype(&dbus_connection_open_private) openPrivate;
    decltype(&dbus_connection_set_exit_on_disconnect) setExitOnDisconnect;
    decltype(&dbus_bus_register) busRegister;
    decltype(&dbus_connection_send) send;
    decltype(&dbus_connection_flush) flush;
    decltype(&dbus_connection_close) close;
    decltype(&dbus_connection_unref) connectionUnref;
    decltype(&dbus_message_new_method_call) newMethodCall;
    decltype(&dbus_message_set_no_reply) setNoReply;
    decltype(&dbus_message_set_auto_start) setAutoStart;
    decltype(&dbus_message_append_args) appendArgs;
    decltype(&dbus_message_unref) messageUnref;
};

// nullptr when libdbus is not installed, or is not the libdbus this was built for.
[[nodiscard]] const BusLibrary* LoadBusLibrary();

}
