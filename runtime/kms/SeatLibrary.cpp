#include "runtime/kms/SeatLibrary.h"

#include <dlfcn.h>
#include <optional>

namespace runtime {

namespace {

// The version of libseat's interface that the header is of.
constexpr const char* soname = "libseat.so.1";

std::optional<SeatLibrary> Load()
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::nullopt;
    SeatLibrary library {};
    bool complete = true;
    const auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        complete = complete && function;
    };
    find(library.setLogLevel, "libseat_set_log_level");
    find(library.openSeat, "libseat_open_seat");
    find(library.disableSeat, "libseat_disable_seat");
    find(library.closeSeat, "libseat_close_seat");
    find(library.openDevice, "libseat_open_device");
    find(library.closeDevice, "libseat_close_device");
    find(library.switchSession, "libseat_switch_session");
    find(library.getFd, "libseat_get_fd");
    find(library.dispatch, "libseat_dispatch");
    if (!complete) {
        dlclose(handle);
        return std::nullopt;
    }
    return library; // loaded for the rest of the process
}

}

const SeatLibrary* LoadSeatLibrary()
{
    static const std::optional<SeatLibrary> library = Load();
    return library ? &*library : nullptr;
}

}
