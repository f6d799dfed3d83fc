#include "harness/NestedServer.h"

#include "harness/DisplayFd.h"
#include "harness/XProperties.h"

#include <X11/Xlib.h>

#include <signal.h>

#include <stdexcept>

namespace window_test {

namespace {

constexpr const char* xephyrPath = "/usr/bin/Xephyr";

// The nested server's window: the one top-level window on the host.
Window OnlyWindow(Display* display)
{
    const auto tree = QueryTree(display, DefaultRootWindow(display));
    if (!tree)
        throw std::runtime_error("cannot list the host's windows");
    if (tree->children.size() != 1)
        throw std::runtime_error(
            "the host has " + std::to_string(tree->children.size()) + " windows, not the nested server's one");
    return tree->children[0];
}

} // namespace

NestedServer::NestedServer(ScreenSize size)
{
    hostDisplay_ = XOpenDisplay(host_.DisplayName().c_str());
    if (!hostDisplay_)
        throw std::runtime_error("cannot open the nested server's host " + host_.DisplayName());

    ChildSetup setup;
    setup.command = { xephyrPath, "-resizeable", "-screen", Describe(size), "-nolisten", "tcp", "-noreset" };
    setup.environment = EnvironmentWithout({ "DISPLAY" });
    setup.environment.push_back("DISPLAY=" + host_.DisplayName());
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    try {
        auto started = StartXServer("Xephyr", setup, [&] { return Log(); });
        process_ = std::move(started.process);
        display_number_ = started.displayNumber;
    } catch (...) {
        XCloseDisplay(hostDisplay_);
        throw;
    }
}

NestedServer::~NestedServer()
{
    process_->Stop(SIGTERM);
    XCloseDisplay(hostDisplay_);
}

void NestedServer::ResizeFromHost(ScreenSize size)
{
    XResizeWindow(
        hostDisplay_, OnlyWindow(hostDisplay_), static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    XSync(hostDisplay_, False);
}

} // namespace window_test
