#include "harness/WestonCompositor.h"

#include "harness/Deadline.h"
#include "harness/TestUser.h"

#include <signal.h>
#include <wayland-client.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace wayland_test {

using namespace window_test;
namespace fs = std::filesystem;

namespace {

bool Answers(const std::string& socketPath)
{
    wl_display* display = wl_display_connect(socketPath.c_str());
    if (!display)
        return false;
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_display_disconnect(display);
    return answered;
}

} // namespace

WestonCompositor::WestonCompositor(ScreenSize device, int scale)
    : xvfb_(device)
    , runtimeDir_(MakeTestUserFolder("weston"))
{
    ChildSetup setup;
    // --width and --height are the output's size in the layout; the X window is scale times that.
    setup.command = AsTestUser({ "/usr/bin/weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
        "--socket=" + socketName_, "--idle-time=0", "--width=" + std::to_string(device.width / scale),
        "--height=" + std::to_string(device.height / scale), "--scale=" + std::to_string(scale) });
    setup.environment = { "XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_, "PATH=/usr/bin:/bin",
        "DISPLAY=" + xvfb_.DisplayName() };
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    process_ = std::make_unique<ChildProcess>(setup);
    x_ = std::make_unique<XClient>(xvfb_.DisplayName());

    const std::string socketPath = runtimeDir_ + "/" + socketName_;
    const auto outputShown = [&] {
        for (const TopLevelWindow& window : x_->MappedTopLevelWindows()) {
            if (window.x == 0 && window.y == 0 && window.width == device.width && window.height == device.height)
                return true;
        }
        return false;
    };
    const bool up = WaitUntil(
        [&] { return process_->Poll() || (fs::exists(socketPath) && Answers(socketPath) && outputShown()); },
        milliseconds { 30'000 });
    if (const auto ended = process_->Poll()) {
        std::ostringstream text;
        text << "Weston ended at start-up with " << *ended << "; its log: " << Log();
        throw std::runtime_error(text.str());
    }
    if (!up)
        throw std::runtime_error("Weston did not show its output; its log: " + Log());
    // Keys go where the pointer is, as no window manager gives the focus.
    x_->MovePointer(device.width / 2, device.height / 2);
}

WestonCompositor::~WestonCompositor()
{
    x_.reset();
    process_->Stop(SIGTERM);
    std::error_code ignored;
    fs::remove_all(runtimeDir_, ignored);
}

std::vector<std::string> WestonCompositor::SessionEnvironment() const
{
    std::vector<std::string> environment = EnvironmentWithout(
        { "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "WAYLAND_DEBUG", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER" });
    environment.push_back("XDG_RUNTIME_DIR=" + runtimeDir_);
    environment.push_back("WAYLAND_DISPLAY=" + socketName_);
    return environment;
}

} // namespace wayland_test
