#include "bench/ProgramRun.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

window_test::ChildSetup SetupFor(
    const std::vector<std::string>& command, std::vector<std::string> environment, int output)
{
    window_test::ChildSetup setup;
    setup.command = command;
    setup.environment = std::move(environment);
    setup.stdout_fd = output;
    setup.stderr_fd = output;
    return setup;
}

std::vector<std::string> OnDisplay(const std::string& display)
{
    auto environment = window_test::EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER" });
    environment.push_back("DISPLAY=" + display);
    return environment;
}

}

ProgramRun::ProgramRun(const std::vector<std::string>& command, const std::string& display)
    : ProgramRun(command, OnDisplay(display))
{
}

ProgramRun::ProgramRun(const std::vector<std::string>& command, std::vector<std::string> environment)
    : process_(SetupFor(command, std::move(environment), output_.Fd()))
    , pidfd_(static_cast<int>(syscall(SYS_pidfd_open, process_.Pid(), 0)))
{
    if (pidfd_ < 0)
        throw std::runtime_error("pidfd_open failed for " + command[0]);
}

ProgramRun::~ProgramRun() { close(pidfd_); }

bool ProgramRun::HasEnded()
{
    pollfd ended { pidfd_, POLLIN, 0 };
    return poll(&ended, 1, 0) == 1;
}

std::string ProgramRun::Output() const
{
    const std::string printed = output_.Contents();
    return printed.empty() ? "it printed nothing" : "it printed: " + printed;
}

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    throw std::runtime_error(name + " is not installed (tools/deps.sh bench installs it)");
}

}
