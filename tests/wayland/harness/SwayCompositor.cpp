#include "harness/SwayCompositor.h"

#include "harness/Deadline.h"
#include "harness/TestUser.h"
#include "harness/WaylandSession.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace wayland_test {

using namespace window_test;
namespace fs = std::filesystem;

std::string OutputName(std::size_t index) { return "HEADLESS-" + std::to_string(index + 1); }

ScreenSize OutputSetup::LogicalSize() const
{
    const double factor = std::stod(scale);
    return { static_cast<int>(std::ceil(mode.width / factor)), static_cast<int>(std::ceil(mode.height / factor)) };
}

namespace {

// No bar, no borders, no XWayland, and the outputs laid out left to right in logical units. The
// desktop is one solid colour, drawn by swaybg: sway 1.7 clears to it with no wallpaper, sway 1.10
// to black, which a black screen could not be told from.
std::string Config(const std::vector<OutputSetup>& outputs)
{
    char background[16];
    std::snprintf(background, sizeof background, "#%06X", static_cast<unsigned>(desktopColour));
    std::string config = "output * bg " + std::string(background)
        + " solid_color\n"
          "xwayland disable\n"
          "default_border none\n"
          "default_floating_border none\n"
          "focus_follows_mouse no\n";
    int left = 0;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputSetup& output = outputs[i];
        config += "output " + OutputName(i) + " mode " + Describe(output.mode) + " position " + std::to_string(left)
            + " 0 scale " + output.scale + "\n";
        left += output.LogicalSize().width;
    }
    return config;
}

std::string FindEntry(const std::string& dir, const std::string& prefix, const std::string& suffix)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !name.ends_with(".lock") && (suffix.empty() || name.ends_with(suffix)))
            return entry.path().string();
    }
    return {};
}

} // namespace

SwayCompositor::SwayCompositor(const std::vector<OutputSetup>& outputs)
    : outputs_(outputs)
    , runtimeDir_("sway")
{
    const std::string configPath = runtimeDir_.Path() + "/config";
    std::ofstream(configPath) << Config(outputs);
    chmod(runtimeDir_.Path().c_str(), 0700);

    ChildSetup setup;
    setup.command = AsTestUser({ "/usr/bin/sway", "--config", configPath });
    setup.environment = { "XDG_RUNTIME_DIR=" + runtimeDir_.Path(), "HOME=" + runtimeDir_.Path(), "PATH=/usr/bin:/bin",
        "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
        "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs.size()) };
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    process_ = std::make_unique<ChildProcess>(setup);

    std::string ipcPath;
    WaitForCompositorStart(
        *process_, "sway",
        [&] {
            socketPath_ = FindEntry(runtimeDir_.Path(), "wayland-", "");
            ipcPath = FindEntry(runtimeDir_.Path(), "sway-ipc.", ".sock");
            return !socketPath_.empty() && !ipcPath.empty();
        },
        "open its sockets", [&] { return Log(); });
    // The socket file exists a moment before sway listens on it.
    std::string failure;
    if (!WaitUntil([&] {
            try {
                ipc_ = std::make_unique<SwayIpc>(ipcPath);
                return true;
            } catch (const std::runtime_error& error) {
                failure = error.what();
                return false;
            }
        }))
        throw std::runtime_error(failure + "; sway's log: " + Log());
}

SwayCompositor::~SwayCompositor()
{
    ipc_.reset();
    process_->Stop(SIGTERM);
}

int SwayCompositor::LogicalLeft(std::size_t output) const
{
    int left = 0;
    for (std::size_t i = 0; i < output; ++i)
        left += outputs_[i].LogicalSize().width;
    return left;
}

ScreenSize SwayCompositor::LogicalLayoutSize() const
{
    ScreenSize size;
    for (const OutputSetup& output : outputs_) {
        size.width += output.LogicalSize().width;
        size.height = std::max(size.height, output.LogicalSize().height);
    }
    return size;
}

void SwayCompositor::Kill()
{
    ipc_.reset();
    process_->Stop(SIGKILL);
}

} // namespace wayland_test
