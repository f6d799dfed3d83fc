#include "runtime/sessionbus/BusLibrary.h"

#include <dlfcn.h>

#include <optional>
#include <type_traits>

namespace runtime::sessionbus {

namespace {

// The version of libdbus's interface that the header is of (the same since 2006).
constexpr const char* soname = "libdbus-1.so.3";

std::optional<BusLibrary> Load()
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    BusLibrary library {};
    bool complete = true;
    const auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        complete = complete && function;
    };
    find(library.errorInit, "dbus_error_init");
    find(library.errorFree, "dbus_error_free");
    find(library.addressEscapeValue, "dbus_address_escape_value");
    find(library.free, "dbus_free");
    find(library.openPrivate, "dbus_connection_open_private");
    find(library.setExitOnDisconnect, "dbus_connection_set_exit_on_disconnect");
    find(library.busRegister, "dbus_bus_register");
    find(library.send, "dbus_connection_send");
    find(library.flush, "dbus_connection_flush");
    find(library.close, "dbus_connection_close");
    find(library.connectionUnref, "dbus_connection_unref");
    find(library.newMethodCall, "dbus_message_new_method_call");
    find(library.setNoReply, "dbus_message_set_no_reply");
    find(library.setAutoStart, "dbus_message_set_auto_start");
    find(library.appendArgs, "dbus_message_append_args");
    find(library.messageUnref, "dbus_message_unref");
    if (!complete) {
        dlclose(handle);
        return std::nullopt;
    }
    return library; // loaded for the rest of the process
}

}

const BusLibrary* LoadBusLibrary()
{
    static const std::optional<BusLibrary> library = Load();
    return library ? &*library : nullptr;
}

}
