#include "harness/CompositorOnXvfb.h"

#include "harness/Deadline.h"
#include "harness/TestUser.h"
#include "harness/WaylandSession.h"

#include <signal.h>

#include <filesystem>

namespace wayland_test {

using namespace window_test;
namespace fs = std::filesystem;

CompositorOnXvfb::CompositorOnXvfb(ScreenSize device, const std::string& name, const std::string& compositorName)
    : device_(device)
    , compositorName_(compositorName)
    , xvfb_(device)
    , runtimeDir_(name)
    , socketName_("wayland-" + name)
    , log_((name + "-log").c_str())
{
}

CompositorOnXvfb::~CompositorOnXvfb() { Stop(); }

void CompositorOnXvfb::Start(const std::vector<std::string>& command, const std::vector<std::string>& environment)
{
    ChildSetup setup;
    setup.command = AsTestUser(command);
    setup.environment = { "XDG_RUNTIME_DIR=" + runtimeDir_.Path(), "HOME=" + runtimeDir_.Path(), "PATH=/usr/bin:/bin",
        "DISPLAY=" + xvfb_.DisplayName() };
    setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    process_ = std::make_unique<ChildProcess>(setup);
    x_ = std::make_unique<XClient>(xvfb_.DisplayName());

    const std::string socketPath = runtimeDir_.Path() + "/" + socketName_;
    const auto outputShown = [&] {
        for (const TopLevelWindow& window : x_->MappedTopLevelWindows()) {
            if (window.x == 0 && window.y == 0 && window.width == device_.width && window.height == device_.height)
                return true;
        }
        return false;
    };
    WaitForCompositorStart(
        *process_, compositorName_,
        [&] { return fs::exists(socketPath) && WaylandSocketAnswers(socketPath) && outputShown(); }, "show its output",
        [&] { return Log(); }, milliseconds { 30'000 });
    // Keys go where the pointer is, as no window manager gives the focus.
    x_->MovePointer(device_.width / 2, device_.height / 2);
}

void CompositorOnXvfb::Stop()
{
    x_.reset();
    if (process_)
        process_->Stop(SIGTERM);
    process_.reset();
}

std::vector<std::string> CompositorOnXvfb::SessionEnvironment() const
{
    return WaylandSessionEnvironment(runtimeDir_.Path(), socketName_);
}

} // namespace wayland_test
