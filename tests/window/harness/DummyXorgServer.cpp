#include "harness/DummyXorgServer.h"

#include "harness/DesktopTools.h"
#include "harness/DisplayFd.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace window_test {

namespace {

constexpr const char* xorgPath = "/usr/bin/Xorg";
constexpr const char* dummyDriverPath = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

// The dummy driver's outputs (DUMMY0, DUMMY1, ...) take any mode within these ranges.
std::string Configuration(ScreenSize framebuffer)
{
    std::ostringstream text;
    text << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 256000\nEndSection\n"
         << "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\n"
         << "EndSection\n"
         << "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n"
         << "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual " << framebuffer.width << " "
         << framebuffer.height
         << "\n  EndSubSection\nEndSection\n"
         // No input devices of its own: the test's input comes through XTest.
         << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n  Option \"AutoEnableDevices\" "
            "\"false\"\nEndSection\n";
    return text.str();
}

} // namespace

std::string DummyXorgServer::WhyNot()
{
    if (access(xorgPath, X_OK) != 0)
        return "no Xorg";
    if (access(dummyDriverPath, R_OK) != 0)
        return "no dummy video driver for Xorg";
    if (geteuid() != 0)
        return "Xorg runs only as root here";
    return {};
}

DummyXorgServer::DummyXorgServer(ScreenSize framebuffer)
{
    const std::string& folder = folder_.Path();
    std::filesystem::create_directories(folder + "/xorg.conf.d");
    std::ofstream(folder + "/xorg.conf") << Configuration(framebuffer);

    ChildSetup setup;
    setup.command = { xorgPath, "-config", folder + "/xorg.conf", "-configdir", folder + "/xorg.conf.d", "-logfile",
        folder + "/log", "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts" };
    setup.environment = EnvironmentWithout({});
    setup.stdout_fd = output_.Fd();
    setup.stderr_fd = output_.Fd();
    auto started = StartXServer("Xorg with the dummy driver", setup, [&] { return Log(); });
    process_ = std::move(started.process);
    display_number_ = started.displayNumber;
}

DummyXorgServer::~DummyXorgServer()
{
    if (process_)
        process_->Stop(SIGTERM);
}

std::string DummyXorgServer::Log() const
{
    std::ifstream log(folder_.Path() + "/log");
    std::stringstream text;
    text << log.rdbuf();
    return output_.Contents() + text.str();
}

void TurnOnBothOutputs(const std::string& display)
{
    RunTool({ "/usr/bin/xrandr", "--addmode", "DUMMY1", "800x600" }, display);
    RunTool({ "/usr/bin/xrandr", "--output", "DUMMY0", "--mode", "1024x768", "--pos", "0x0", "--output", "DUMMY1",
                "--mode", "800x600", "--pos", "1024x84" },
        display);
    // The dummy driver reports an output connected only when it is probed with a mode on it, and
    // xrandr probed before it set the second one's: that output stays "disconnected" until the
    // next probe. A desktop that counts connected outputs alone (xfwm4) would take the screen for
    // the first output's. Probed once more, the outputs are as a machine's with two monitors
    // plugged in are.
    RunTool({ "/usr/bin/xrandr", "--query" }, display);
}

} // namespace window_test
