#pragma once

#include "runtime/ErrorText.h"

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
// becomes part of the error instead of a line of its own. An authority file (XAUTHORITY, else
// ~/.Xauthority) that is not a regular file is not read: a FIFO would block the open for ever.
[[nodiscard]] X11Connect ConnectToDisplay(const std::string& displayName);

// Why a connection that xcb_connection_has_error reports broken is broken, in words.
[[nodiscard]] std::string BrokenConnectionReason(int error);

}
