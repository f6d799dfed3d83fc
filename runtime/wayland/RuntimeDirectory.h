#pragma once

#include <string>

namespace runtime::wayland {

// What is wrong with XDG_RUNTIME_DIR where it is set but names no directory (so no compositor's
// socket can be found in it), as "XDG_RUNTIME_DIR=...: why"; empty where it is unset or fine.
// Platform-free, so that the program can say it without loading the Wayland host.
[[nodiscard]] std::string RuntimeDirectoryFault();

}
