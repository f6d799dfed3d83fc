// The X11 host as a module of its own, loaded only when the program is started on an X display.
#include "runtime/HostModule.h"
#include "runtime/x11/X11Host.h"

namespace {

// The connection is made as the window is built, which says why where there is none.
runtime::HostOpening Open(const std::string& /*appId*/) { return std::make_unique<runtime::X11Host>(); }

}

DISPLAYTEST_HOST_MODULE(Open);
