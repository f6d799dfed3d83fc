#include "harness/KwinX11Compositor.h"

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

KwinX11Compositor::KwinX11Compositor(ScreenSize logicalSize, const std::string& scale, ScreenSize device)
    : xvfb_(device)
    , runtimeDir_(MakeTestUserFolder("kwin-x11"))
    , busAddress_("unix:path=" + runtimeDir_ + "/bus")
{
    ChildSetup busSetup;
    busSetup.command
        = AsTestUser({ "/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + busAddress_ });
    busSetup.environment = { "HOME=" + runtimeDir_, "PATH=/usr/bin:/bin" };
    busSetup.stdout_fd = busLog_.Fd();
    busSetup.stderr_fd = busLog_.Fd();
    bus_ = std::make_unique<ChildProcess>(busSetup);
    if (!WaitUntil([&] { return bus_->Poll() || fs::exists(runtimeDir_ + "/bus"); }) || bus_->Poll())
        throw std::runtime_error("the session bus did not start: " + busLog_.Contents());

    // A plain copy of kwin_wayland, without the file capability it carries (see KwinCompositor).
    const std::string kwin = runtimeDir_ + "/kwin_wayland";
    fs::copy_file("/usr/bin/kwin_wayland", kwin);
    fs::permissions(kwin,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    ChildSetup setup;
    setup.command = AsTestUser({ kwin, "--x11-display", xvfb_.DisplayName(), "--no-lockscreen", "--no-global-shortcuts",
        "--socket", socketName_, "--width", std::to_string(logicalSize.width), "--height",
        std::to_string(logicalSize.height), "--scale", scale });
    setup.environment = { "XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_, "PATH=/usr/bin:/bin",
        "DBUS_SESSION_BUS_ADDRESS=" + busAddress_, "DISPLAY=" + xvfb_.DisplayName() };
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
        text << "KWin ended at start-up with " << *ended << "; its log: " << Log();
        throw std::runtime_error(text.str());
    }
    if (!up)
        throw std::runtime_error("KWin did not show its output; its log: " + Log());
    // Keys go where the pointer is, as no window manager gives the focus.
    x_->MovePointer(device.width / 2, device.height / 2);
}

KwinX11Compositor::~KwinX11Compositor()
{
    x_.reset();
    process_->Stop(SIGTERM);
    bus_->Stop(SIGTERM);
    std::error_code ignored;
    fs::remove_all(runtimeDir_, ignored);
}

std::vector<std::string> KwinX11Compositor::SessionEnvironment() const
{
    std::vector<std::string> environment = EnvironmentWithout(
        { "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "WAYLAND_DEBUG", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER" });
    environment.push_back("XDG_RUNTIME_DIR=" + runtimeDir_);
    environment.push_back("WAYLAND_DISPLAY=" + socketName_);
    return environment;
}

} // namespace wayland_test
