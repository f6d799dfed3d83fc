#include "harness/PrivateSessionBus.h"

#include "harness/Deadline.h"
#include "harness/TestUser.h"

#include <signal.h>

#include <filesystem>
#include <stdexcept>

namespace wayland_test {

using namespace window_test;

PrivateSessionBus::PrivateSessionBus(const std::string& folder)
    : address_("unix:path=" + folder + "/bus")
{
    ChildSetup setup;
    setup.command
        = AsTestUser({ "/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_ });
    setup.environment = { "HOME=" + folder, "PATH=/usr/bin:/bin" };
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    process_ = std::make_unique<ChildProcess>(setup);
    if (!WaitUntil([&] { return process_->Poll() || std::filesystem::exists(folder + "/bus"); }) || process_->Poll())
        throw std::runtime_error("the session bus did not start: " + log_.Contents());
}

PrivateSessionBus::~PrivateSessionBus() { process_->Stop(SIGTERM); }

} // namespace wayland_test
