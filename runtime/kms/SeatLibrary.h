#pragma once

// libseat's header declares no C linkage of its own.
extern "C" {
#include <libseat.h>
}

namespace runtime {

// libseat, loaded the first time a seat daemon is asked for. Root and users with rights on the
// devices never need it, and the program starts without it and the half-dozen libraries it
// brings (systemd's, for logind), which is most of the start-up time on a slow machine.
struct SeatLibrary {
    decltype(&libseat_set_log_level) setLogLevel;
    decltype(&libseat_open_seat) openSeat;
    decltype(&libseat_disable_seat) disableSeat;
    decltype(&libseat_close_seat) closeSeat;
    decltype(&libseat_open_device) openDevice;
    decltype(&libseat_close_device) closeDevice;
    decltype(&libseat_switch_session) switchSession;
    decltype(&libseat_get_fd) getFd;
    decltype(&libseat_dispatch) dispatch;
};

// nullptr when libseat is not installed, or is not the libseat this was built for.
[[nodiscard]] const SeatLibrary* LoadSeatLibrary();

}
