#include "runtime/kms/SeatLibrary.h"

#include "runtime/LoadedLibrary.h"

#include <optional>

namespace runtime {

namespace {

// The version of libseat's interface that the header is of.
constexpr const char* soname = "libseat.so.1";

std::optional<SeatLibrary> Load()
{
    std::optional<LoadedLibrary> loaded = LoadedLibrary::Open(soname);
    if (!loaded)
        return std::nullopt;
    SeatLibrary library {};
    loaded->Find(library.setLogLevel, "libseat_set_log_level");
    loaded->Find(library.openSeat, "libseat_open_seat");
    loaded->Find(library.disableSeat, "libseat_disable_seat");
    loaded->Find(library.closeSeat, "libseat_close_seat");
    loaded->Find(library.openDevice, "libseat_open_device");
    loaded->Find(library.closeDevice, "libseat_close_device");
    loaded->Find(library.switchSession, "libseat_switch_session");
    loaded->Find(library.getFd, "libseat_get_fd");
    loaded->Find(library.dispatch, "libseat_dispatch");
    if (!loaded->Complete())
        return std::nullopt;
    loaded->Keep();
    return library; // loaded for the rest of the process
}

}

const SeatLibrary* LoadSeatLibrary()
{
    static const std::optional<SeatLibrary> library = Load();
    return library ? &*library : nullptr;
}

}
