#include "runtime/wayland/SocketReader.h"

#include "runtime/ErrorText.h"
#include "runtime/RuntimeError.h"

#include <wayland-client.h>

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace runtime::wayland {

namespace {

constexpr const char* starting = "reading the compositor's events";

void Signal(int fd)
{
    const std::uint64_t one = 1;
    // A full counter is still readable: a failed write loses nothing.
    (void)!write(fd, &one, sizeof one);
}

// The reader needs little time but needs it at once: it asks the scheduler for the shortest
// slice, which a fair scheduler that honours it repays by running it sooner after each wake.
// Where the kernel does not offer this, the thread runs as any other.
void AskForShortSlices()
{
    // The kernel's sched_setattr argument in its first form (glibc has no wrapper and its own
    // sched_param clashes with the kernel header's).
    struct {
        std::uint32_t size;
        std::uint32_t sched_policy;
        std::uint64_t sched_flags;
        std::int32_t sched_nice;
        std::uint32_t sched_priority;
        std::uint64_t sched_runtime;
        std::uint64_t sched_deadline;
        std::uint64_t sched_period;
    } attributes {};
    static_assert(sizeof attributes == 48);
    attributes.size = sizeof attributes;
    attributes.sched_policy = SCHED_OTHER;
    attributes.sched_runtime = 100'000; // ns
    (void)syscall(SYS_sched_setattr, 0, &attributes, 0U);
}

}

SocketReader::SocketReader(wl_display* display)
    : display_(display)
{
    ownQueue_ = wl_display_create_queue(display_);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!ownQueue_ || wakeFd_ < 0 || stopFd_ < 0) {
        const int error = errno;
        Close();
        throw RuntimeError(starting, ErrnoText(error));
    }
    // Every signal stays with the program's own thread (the exit signals are read from a
    // signalfd there).
    sigset_t all;
    sigset_t kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);
    try {
        thread_ = std::thread([this] { Read(); });
    } catch (const std::system_error& failure) {
        pthread_sigmask(SIG_SETMASK, &kept, nullptr);
        Close();
        throw RuntimeError(starting, failure.what());
    }
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

SocketReader::~SocketReader()
{
    if (thread_.joinable()) {
        Signal(stopFd_);
        thread_.join();
    }
    Close();
}

void SocketReader::Close()
{
    if (stopFd_ >= 0)
        close(stopFd_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
    stopFd_ = wakeFd_ = -1;
    if (ownQueue_)
        wl_event_queue_destroy(ownQueue_);
    ownQueue_ = nullptr;
}

void SocketReader::TakeWake()
{
    std::uint64_t count;
    (void)!read(wakeFd_, &count, sizeof count);
}

void SocketReader::Wake() { Signal(wakeFd_); }

bool SocketReader::ReadWaiting()
{
    // Nothing is ever queued on this queue, so this only fails on a failed connection. With
    // nothing to read, the read returns at once.
    if (wl_display_prepare_read_queue(display_, ownQueue_) != 0)
        return false;
    return wl_display_read_events(display_) == 0;
}

void SocketReader::Read()
{
    // Named for whoever looks at the program's threads (top, a test that starves it).
    (void)pthread_setname_np(pthread_self(), "wayland-reader");
    AskForShortSlices();
    for (;;) {
        // The socket is watched without a read prepared, so that the program's own thread can
        // read it too (libwayland lets a read prepared on one thread wait for every other's).
        pollfd watched[] = {
            { wl_display_get_fd(display_), POLLIN, 0 },
            { stopFd_, POLLIN, 0 },
        };
        if (poll(watched, std::size(watched), -1) < 0) {
            if (errno == EINTR)
                continue;
            failure_ = errno;
            break;
        }
        if (watched[1].revents & POLLIN)
            return;
        if (!(watched[0].revents & (POLLIN | POLLERR | POLLHUP)))
            continue;
        // A closed connection fails here and leaves its error with the display, which the
        // dispatching thread reports.
        const bool read = ReadWaiting();
        Wake();
        if (!read)
            return;
    }
    Wake();
}

}
