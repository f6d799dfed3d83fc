#include "runtime/sessionbus/BusLibrary.h"

#include "runtime/LoadedLibrary.h"

#include <optional>

namespace runtime::sessionbus {

namespace {

// The version of libdbus's interface that the header is of (the same since 2006).
constexpr const char* soname = "libdbus-1.so.3";

std::optional<BusLibrary> Load()
{
    std::optional<LoadedLibrary> loaded = LoadedLibrary::Open(soname);
    if (!loaded)
        return std::nullopt;
    BusLibrary library {};
    loaded->Find(library.errorInit, "dbus_error_init");
    loaded->Find(library.errorFree, "dbus_error_free");
    loaded->Find(library.addressEscapeValue, "dbus_address_escape_value");
    loaded->Find(library.free, "dbus_free");
    loaded->Find(library.openPrivate, "dbus_connection_open_private");
    loaded->Find(library.setExitOnDisconnect, "dbus_connection_set_exit_on_disconnect");
    loaded->Find(library.busRegister, "dbus_bus_register");
    loaded->Find(library.send, "dbus_connection_send");
    loaded->Find(library.flush, "dbus_connection_flush");
    loaded->Find(library.close, "dbus_connection_close");
    loaded->Find(library.connectionUnref, "dbus_connection_unref");
    loaded->Find(library.newMethodCall, "dbus_message_new_method_call");
    loaded->Find(library.setNoReply, "dbus_message_set_no_reply");
    loaded->Find(library.setAutoStart, "dbus_message_set_auto_start");
    loaded->Find(library.appendArgs, "dbus_message_append_args");
    loaded->Find(library.messageUnref, "dbus_message_unref");
    if (!loaded->Complete())
        return std::nullopt;
    loaded->Keep();
    return library; // loaded for the rest of the process
}

}

const BusLibrary* LoadBusLibrary()
{
    static const std::optional<BusLibrary> library = Load();
    return library ? &*library : nullptr;
}

}
