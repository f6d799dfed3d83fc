#pragma once

#include "runtime/Host.h"

#include <memory>
#include <string>
#include <variant>

namespace runtime {

// A host opened, or the reason it cannot be, naming what the user set.
using HostOpening = std::variant<std::unique_ptr<Host>, std::string>;

// What a host built as a module of its own (the X11 and the Wayland hosts, each with the
// libraries of its platform) offers the program that loads it: one way to open it. The module
// is built with the program and binds to the program's own runtime and C++ runtime (which the
// program exports for it), so a host, its events and its exceptions are the program's own.
struct HostModule {
    // The build the module was made by, as hostModuleBuild: a module of another is refused.
    const char* build;
    HostOpening (*open)(const std::string& appId);
};

// The build this program is, and its modules must be: the version and the compiler.
inline constexpr const char* hostModuleBuild = DISPLAYTEST_HOST_MODULE_BUILD;

}

// The name under which each module offers its HostModule.
#define DISPLAYTEST_HOST_MODULE_SYMBOL "displaytest_host_module"
// Defines a module's HostModule, the one symbol it exports.
#define DISPLAYTEST_HOST_MODULE(open)                                                                                  \
    extern "C" [[gnu::visibility("default")]] const runtime::HostModule displaytest_host_module;                       \
    extern "C" const runtime::HostModule displaytest_host_module = { runtime::hostModuleBuild, open }
