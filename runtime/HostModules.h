#pragma once

#include "runtime/HostModule.h"

#include <string>
#include <variant>

namespace runtime {

// The host module `name` ("x11", "wayland"), loaded from where an install puts it, relative to
// the program's folder (../lib/<triplet>/displaytest/NAME.so from /usr/bin on Debian: see
// cmake/HostModules.cmake), or else from beside the program in its build tree
// (host-modules/NAME.so). Only the program's own place decides: nothing in the
// environment chooses the code it loads. Loaded once and kept. `title` names the host in the
// reason it cannot be loaded: "the X11 host cannot be loaded: ...".
[[nodiscard]] std::variant<const HostModule*, std::string> LoadHostModule(const char* name, const char* title);

}
