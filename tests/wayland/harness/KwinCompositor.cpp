#include "harness/KwinCompositor.h"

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

// Debian's kwin_wayland carries the file capability cap_sys_resource, which it uses only to
// raise its own limits. Where that capability is not in the bounding set (a container, a CI
// sandbox), the kernel refuses to exec the file at all; a plain copy carries none.
std::string CopyWithoutCapabilities(const std::string& folder)
{
    const std::string copy = folder + "/kwin_wayland";
    fs::copy_file("/usr/bin/kwin_wayland", copy);
    fs::permissions(copy,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    return copy;
}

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

KwinCompositor::KwinCompositor(ScreenSize logicalSize, const std::string& scale)
    : runtimeDir_(MakeTestUserFolder("kwin"))
{
    ChildSetup setup;
    setup.command = AsTestUser({ CopyWithoutCapabilities(runtimeDir_), "--virtual", "--no-lockscreen",
        "--no-global-shortcuts", "--no-kactivities", "--socket", socketName_, "--width",
        std::to_string(logicalSize.width), "--height", std::to_string(logicalSize.height), "--scale", scale });
    setup.environment = { "XDG_RUNTIME_DIR=" + runtimeDir_, "HOME=" + runtimeDir_, "PATH=/usr/bin:/bin" };
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    process_ = std::make_unique<ChildProcess>(setup);

    const std::string socketPath = runtimeDir_ + "/" + socketName_;
    const bool up = WaitUntil(
        [&] { return process_->Poll() || (fs::exists(socketPath) && Answers(socketPath)); }, milliseconds { 30'000 });
    if (const auto ended = process_->Poll()) {
        std::ostringstream text;
        text << "KWin ended at start-up with " << *ended << "; its log: " << Log();
        throw std::runtime_error(text.str());
    }
    if (!up)
        throw std::runtime_error("KWin did not open its socket; its log: " + Log());
}

KwinCompositor::~KwinCompositor()
{
    process_->Stop(SIGTERM);
    std::error_code ignored;
    fs::remove_all(runtimeDir_, ignored);
}

} // namespace wayland_test
