#include "harness/DesktopTools.h"

#include "harness/XProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <sstream>
#include <stdexcept>

namespace window_test {

namespace {

ChildSetup ToolSetup(const std::vector<std::string>& command, const std::string& display, int output_fd)
{
    ChildSetup setup;
    setup.command = command;
    // The tool's own settings must not depend on the developer's: XDG_CONFIG_HOME points nowhere,
    // so openbox takes the system's configuration.
    setup.environment = EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME" });
    setup.environment.push_back("DISPLAY=" + display);
    setup.environment.push_back("XDG_CONFIG_HOME=/nonexistent");
    setup.stdout_fd = output_fd;
    setup.stderr_fd = output_fd;
    return setup;
}

Window WindowProperty(Display* display, Window window, Atom property)
{
    return static_cast<Window>(Property32Item(display, window, property, XA_WINDOW).value_or(None));
}

} // namespace

bool WindowManagerAnnounced(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window named = WindowProperty(display, DefaultRootWindow(display), check);
    return named != None && WindowProperty(display, named, check) == named;
}

WindowManager::WindowManager(const std::string& display)
{
    process_ = std::make_unique<ChildProcess>(ToolSetup({ "/usr/bin/openbox" }, display, log_.Fd()));
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        throw std::runtime_error("cannot connect to " + display + " to wait for openbox");
    const bool up = WaitUntil([&] { return WindowManagerAnnounced(connection) || process_->Poll().has_value(); })
        && WindowManagerAnnounced(connection);
    XCloseDisplay(connection);
    if (!up)
        throw std::runtime_error("openbox did not come up; it printed:\n" + log_.Contents());
}

WindowManager::~WindowManager() { process_->Stop(SIGTERM); }

RunningTool::RunningTool(const std::vector<std::string>& command, const std::string& display)
    : process_(ToolSetup(command, display, output_.Fd()))
{
}

void RunTool(const std::vector<std::string>& command, const std::string& display)
{
    RunningTool tool(command, display);
    const std::optional<ExitStatus> status = tool.Process().WaitForExit();
    if (!status || *status != ExitStatus::Code(0)) {
        std::ostringstream what;
        what << command[0] << " ";
        if (status)
            what << "ended with " << *status;
        else
            what << "did not end";
        throw std::runtime_error(what.str() + "; it printed: " + tool.Output());
    }
}

} // namespace window_test
