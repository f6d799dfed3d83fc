// The exit signals as every host sees them: on one descriptor its event loop can wait on,
// and as a request the loop can ask for. An exit that hangs after them is forced through the
// function main() gives, and one that finished is never forced. Each case runs in a child
// process, since the way to force the end, once given, stays for the rest of the process.

#include "runtime/ExitSignals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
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

// Longer than the forced end would wait after a further signal: a process still running after
// it was not forced.
void OutliveTheGrace() { poll(nullptr, 0, 2500); }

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
    // The child shares the signals' eventfd with this process: what it left there would greet the
    // next child when the tests run in one process.
    (void)runtime::TakeExitSignals();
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
        // A further signal after the exit is done, which would otherwise force the end 1 s later.
        SignalSelf(SIGINT);
        Check(Readable(runtime::ExitSignalFd(), 5s), 6);
        OutliveTheGrace();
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

// Before main() gives the way to force the end, the signals already reach the loop.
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

// The signal interrupts whatever the program is in, in any thread; the call goes on rather
// than failing, as a library that does not expect EINTR needs.
TEST(ExitSignalsTest, AnInterruptedReadGoesOn)
{
    const ChildResult child = RunInChild([] {
        runtime::WatchExitSignals(EndWithReason);
        int fds[2];
        Check(pipe(fds) == 0, 0);
        const pid_t reader = static_cast<pid_t>(gettid());
        std::thread writer([&] {
            // Once the main thread sleeps in read(), the signal goes to it alone.
            const std::string syscall = "/proc/self/task/" + std::to_string(reader) + "/syscall";
            for (;;) {
                std::ifstream in(syscall);
                long number = -1;
                if (in >> number && number == SYS_read)
                    break;
                std::this_thread::yield();
            }
            tgkill(getpid(), reader, SIGTERM);
            Check(Readable(runtime::ExitSignalFd(), 5s), 1);
            (void)!write(fds[1], "x", 1);
        });
        char got = 0;
        const ssize_t count = read(fds[0], &got, 1);
        writer.join();
        Check(count == 1 && got == 'x', 2);
        Check(runtime::TakeExitSignals(), 3);
        runtime::ExitFinished();
    });
    ASSERT_TRUE(child.status) << "the child still ran after 20 s";
    EXPECT_EQ(*child.status, 0);
    EXPECT_EQ(child.reason, "");
}
