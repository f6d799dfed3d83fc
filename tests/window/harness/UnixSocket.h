#pragma once
// The tests' end of a stream socket to a server they started (QEMU's monitor and serial port, a
// VNC server): connecting once the server listens, and writing the whole of a message.

#include "harness/Deadline.h"

#include <string>
#include <string_view>

namespace window_test {

// Connects to the Unix socket at path as soon as something listens there. Throws
// std::runtime_error, naming `server`, if nothing does before the deadline.
[[nodiscard]] int ConnectWhenListening(const std::string& path, const std::string& server, const Deadline& deadline);

// Writes all of bytes to fd; false, with errno set, if the other end has gone (and no SIGPIPE).
[[nodiscard]] bool SendAll(int fd, std::string_view bytes);

} // namespace window_test
