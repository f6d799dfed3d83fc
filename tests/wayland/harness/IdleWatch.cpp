#include "harness/IdleWatch.h"

#include "harness/Deadline.h"
#include "harness/TestUser.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace wayland_test {

using namespace window_test;

IdleWatch::IdleWatch(const std::string& runtimeDir, const std::string& waylandDisplay, int seconds)
{
    static std::atomic<int> made = 0;
    // In the compositor's runtime folder, which is the test user's and goes with the compositor.
    marker_ = runtimeDir + "/idle-fired-" + std::to_string(made++);
    ChildSetup setup;
    setup.command
        = AsTestUser({ "/usr/bin/swayidle", "timeout", std::to_string(seconds), "echo idle >> '" + marker_ + "'" });
    setup.environment = { "XDG_RUNTIME_DIR=" + runtimeDir, "WAYLAND_DISPLAY=" + waylandDisplay, "HOME=" + runtimeDir,
        "PATH=/usr/bin:/bin" };
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    started_ = Clock::now();
    process_ = std::make_unique<ChildProcess>(setup);
}

IdleWatch::~IdleWatch() { process_->Stop(SIGTERM); }

int IdleWatch::Fired() const
{
    std::ifstream marker(marker_);
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(marker), std::istreambuf_iterator<char>(), '\n'));
}

testing::AssertionResult IdleWatch::WaitUntilFired(int times, milliseconds timeout)
{
    if (WaitUntil([&] { return Fired() >= times || process_->Poll(); }, timeout) && Fired() >= times)
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "the idle timeout fired " << Fired() << " times, not " << times;
    if (const auto ended = process_->Poll())
        failure << "; swayidle ended with " << *ended;
    return failure << "; swayidle's log: " << log_.Contents();
}

} // namespace wayland_test
