#include "harness/XvfbServer.h"

#include "harness/DisplayFd.h"

#include <signal.h>

namespace window_test {

XvfbServer::XvfbServer(ScreenSize size, const XvfbOptions& options)
    : size_(size)
{
    ChildSetup setup;
    // -displayfd lets Xvfb take the first display number that no other server holds (it locks it
    // atomically), which is what keeps parallel tests apart.
    // -noreset also keeps the monitors a test defines when its last client leaves.
    setup.command = options.wrapper;
    setup.command.insert(setup.command.end(),
        { "/usr/bin/Xvfb", "-screen", "0", Describe(size) + "x" + std::to_string(options.depth), "-nolisten", "tcp",
            "-noreset" });
    setup.command.insert(setup.command.end(), options.arguments.begin(), options.arguments.end());
    setup.environment = EnvironmentWithout({});
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    auto started = StartXServer("Xvfb", setup, [&] { return Log(); });
    process_ = std::move(started.process);
    display_number_ = started.displayNumber;
}

XvfbServer::~XvfbServer() { process_->Stop(SIGTERM); }

} // namespace window_test
