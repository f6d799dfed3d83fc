#pragma once

#include <xcb/xcb.h>

#include <string>

namespace runtime {

// The outcome of connecting to the X server that DISPLAY names.
struct X11Connect {
    xcb_connection_t* connection = nullptr; // set on success
    int screenNumber = 0;
    std::string error; // why there is no connection
};

// Connects to `displayName`. What is printed while it fails (the server's reason for refusing)
// becomes part of the error instead of a line of its own.
[[nodiscard]] X11Connect ConnectToDisplay(const std::string& displayName);

// Why a connection that xcb_connection_has_error reports broken is broken, in words.
[[nodiscard]] std::string BrokenConnectionReason(int error);

// The name of an errno value the way the one error line puts it: "too many open files".
[[nodiscard]] std::string ErrnoText(int error);

}
