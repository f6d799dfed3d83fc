#include "harness/XvfbServer.h"

#include "harness/DisplayFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace window_test {

XvfbServer::XvfbServer(ScreenSize size, const XvfbOptions& options)
    : size_(size)
{
    Pipe display_fd;
    ChildSetup setup;
    // -displayfd lets Xvfb take the first display number that no other server holds (it locks it
    // atomically), which is what keeps parallel tests apart.
    // -noreset also keeps the monitors a test defines when its last client leaves.
    setup.command = options.wrapper;
    setup.command.insert(setup.command.end(),
        { "/usr/bin/Xvfb", "-displayfd", std::to_string(display_fd.WriteEnd()), "-screen", "0",
            Describe(size) + "x" + std::to_string(options.depth), "-nolisten", "tcp", "-noreset" });
    setup.command.insert(setup.command.end(), options.arguments.begin(), options.arguments.end());
    setup.environment = EnvironmentWithout({});
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    setup.inherited_fd = display_fd.WriteEnd();
    process_ = std::make_unique<ChildProcess>(setup);
    display_fd.CloseWriteEnd();

    const Deadline deadline { patience };
    display_number_ = ReadDisplayNumber(display_fd.ReadEnd(), deadline);
    if (display_number_ < 0) {
        std::string what = "Xvfb did not come up";
        if (auto status = process_->Poll())
            what += " (" + (std::ostringstream {} << *status).str() + ")";
        else
            what += " within " + std::to_string(patience.count() / 1000) + " s";
        throw std::runtime_error(what + "; it printed:\n" + Log());
    }
}

XvfbServer::~XvfbServer() { process_->Stop(SIGTERM); }

} // namespace window_test
