#include "harness/PrivateSessionBus.h"

#include "harness/Deadline.h"

#include <signal.h>
#include <sys/stat.h>

#include <stdexcept>

namespace window_test {

namespace {

bool IsSocket(const std::string& path)
{
    struct stat status { };
    return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

} // namespace

PrivateSessionBus::PrivateSessionBus(
    const std::string& socketPath, const std::vector<std::string>& environment, const std::vector<std::string>& wrapper)
    : socketPath_(socketPath)
{
    ChildSetup setup;
    setup.command = wrapper;
    setup.command.insert(setup.command.end(),
        { "/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog", "--address=" + Address() });
    setup.environment = environment;
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    process_ = std::make_unique<ChildProcess>(setup);
    if (!WaitUntil([&] { return process_->Poll() || IsSocket(socketPath_); }) || process_->Poll())
        throw std::runtime_error("the session bus did not start; it printed:\n" + log_.Contents());
}

PrivateSessionBus::~PrivateSessionBus() { process_->Stop(SIGTERM); }

} // namespace window_test
