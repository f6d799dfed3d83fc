// The exit signals as every host sees them: on one descriptor its event loop can wait on,
// and as a request the loop can ask for. An exit that hangs after them is forced through the
// function main() gives, and one that finished is never forced. Each case runs in a child
// process, since the watcher, once started, is there for the rest of the process.

#include "runtime/ExitSignals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int forcedStatus = 3;
int reasonPipe = -1; // where the forced end writes its reason, in the child

[[noreturn]] void EndWithReason(const char* reason)
{
    (void)!write(reasonPipe, reason, std::strlen(reason));
    _exit(forcedStatus);
}

// A step of the child that must hold; its number becomes the child's exit status otherwise.
void Check(bool holds, int step)
{
    if (!holds)
        _exit(10 + step);
}

bool Readable(int fd, std::chrono::milliseconds timeout)
{
    pollfd watched { fd, POLLIN, 0 };
    return poll(&watched, 1, static_cast<int>(timeout.count())) == 1 && (watched.revents & POLLIN);
}

// Waits until the calling thread is the process's only one: the watcher has made its last
// decision, to force an end or not, and is gone.
bool WatcherEnds(std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::error_code error;
        const auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task", error), {});
        if (!error && threads == 1)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

void SignalSelf(int signal) { kill(getpid(), signal); } // to the process: raise() would aim at this thread

struct ChildResult {
    std::optional<int> status; // empty when it was still running after the timeout
    std::string reason;        // what the forced end wrote
};

ChildResult RunInChild(const std::function<void()>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        reasonPipe = fds[1];
        body();
        _exit(0);
    }
    close(fds[1]);
    ChildResult result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(fds[0]);
            return result;
        }
        std::this_thread::sleep_for(10ms);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        result.reason.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    return result;
}

} // namespace

TEST(ExitSignalsTest, ASignalWakesTheLoopOnceAndAFinishedExitIsNeverForced)
{
    const ChildResult child = RunInChild([] {
        runtime::WatchExitSignals(EndWithReason);
        Check(!Readable(runtime::ExitSignalFd(), 0ms), 0);
        Check(!runtime::TakeExitSignals(), 1);
        SignalSelf(SIGTERM);
        Check(Readable(runtime::ExitSignalFd(), 5s), 2);
        Check(runtime::TakeExitSignals(), 3);
        Check(!runtime::TakeExitSignals(), 4);
        Check(!Readable(runtime::ExitSignalFd(), 0ms), 5);
        runtime::ExitFinished();
        // A further signal after the exit is done: the watcher's last decision, 1 s later, is
        // to force nothing.
        SignalSelf(SIGINT);
        Check(WatcherEnds(10s), 6);
    });
    ASSERT_TRUE(child.status) << "the child still ran after 20 s";
    EXPECT_EQ(*child.status, 0);
    EXPECT_EQ(child.reason, "");
}

// A display that stops answering holds the normal exit for ever: a second signal ends it
// through main()'s function, which says why and exits non-zero.
TEST(ExitSignalsTest, ASecondSignalWhileTheExitHangsForcesTheEnd)
{
    const ChildResult child = RunInChild([] {
        runtime::WatchExitSignals(EndWithReason);
        SignalSelf(SIGHUP);
        Check(Readable(runtime::ExitSignalFd(), 5s), 1);
        SignalSelf(SIGTERM);
        for (;;)
            pause(); // the exit, waiting on a display that never answers
    });
    ASSERT_TRUE(child.status) << "the child still ran after 20 s";
    EXPECT_EQ(*child.status, forcedStatus);
    EXPECT_NE(child.reason, "");
}

// With no watching thread (none to be had under a tight memory limit) the signals still
// reach the loop from the kernel's own descriptor.
TEST(ExitSignalsTest, WithoutTheWatcherASignalStillReachesTheLoop)
{
    const ChildResult child = RunInChild([] {
        Check(!runtime::TakeExitSignals(), 0);
        SignalSelf(SIGINT);
        Check(Readable(runtime::ExitSignalFd(), 5s), 1);
        Check(runtime::TakeExitSignals(), 2);
        Check(!runtime::TakeExitSignals(), 3);
        Check(!Readable(runtime::ExitSignalFd(), 0ms), 4);
    });
    ASSERT_TRUE(child.status) << "the child still ran after 20 s";
    EXPECT_EQ(*child.status, 0);
}
