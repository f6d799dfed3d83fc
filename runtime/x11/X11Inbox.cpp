#include "runtime/x11/X11Inbox.h"

#include "runtime/ExitSignals.h"
#include "runtime/PollTimeout.h"
#include "runtime/RuntimeError.h"
#include "runtime/x11/X11Connection.h"

#include <xcb/xcbext.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace runtime {

void X11Inbox::ThrowIfBroken() const
{
    if (const int error = xcb_connection_has_error(connection_))
        throw RuntimeError("talking to the display", BrokenConnectionReason(error));
}

X11Inbox::Wait X11Inbox::WaitForData(int timeoutMilliseconds)
{
    if (exitSignalled_)
        return Wait::Signal;
    ThrowIfBroken();
    pollfd watched[2] = { { xcb_get_file_descriptor(connection_), POLLIN, 0 }, { ExitSignalFd(), POLLIN, 0 } };
    const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    for (;;) {
        const int ready = poll(watched, count, timeoutMilliseconds);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw RuntimeError("waiting for the display", ErrnoText(errno));
        }
        if (ready == 0)
            return Wait::TimedOut;
        if (count == 2 && watched[1].revents && TakeExitSignals()) {
            exitSignalled_ = true;
            return Wait::Signal;
        }
        if (watched[0].revents)
            return Wait::Data;
    }
}

void X11Inbox::WaitForReplyData()
{
    // An exit signal is kept for the event loop: the exit needs the server's answers too. A
    // server that never answers is the business of the thread that watches the signals.
    if (TakeExitSignals())
        exitSignalled_ = true;
    pollfd watched { xcb_get_file_descriptor(connection_), POLLIN, 0 };
    while (poll(&watched, 1, -1) < 0)
        if (errno != EINTR)
            throw RuntimeError("waiting for the display", ErrnoText(errno));
}

EventOf X11Inbox::Next(int timeoutMilliseconds)
{
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMilliseconds, 0));
    for (;;) {
        // Looked at before every event, so that a signal is not held up behind a flood of input.
        if (exitSignalled_ || (ExitSignalMayHaveCome() && TakeExitSignals())) {
            exitSignalled_ = true;
            return nullptr;
        }
        if (!early_.empty()) {
            EventOf event = std::move(early_.front());
            early_.pop_front();
            return event;
        }
        // Reads the socket, without blocking, once the events already read are taken.
        if (EventOf event { xcb_poll_for_event(connection_) })
            return event;
        ThrowIfBroken();
        if (timeoutMilliseconds == 0)
            return nullptr;
        if (xcb_flush(connection_) <= 0)
            ThrowIfBroken();
        // A flush that had to wait for the server reads what it sent meanwhile: that is no
        // longer in the socket, and poll() would not see it.
        if (EventOf event { xcb_poll_for_queued_event(connection_) })
            return event;
        int left = -1;
        if (timeoutMilliseconds > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return nullptr;
            left = PollTimeout(deadline, now);
        }
        if (WaitForData(left) != Wait::Data)
            return nullptr;
    }
}

bool X11Inbox::HasEvent()
{
    if (!early_.empty())
        return true;
    if (EventOf event { xcb_poll_for_event(connection_) }) {
        early_.push_back(std::move(event));
        return true;
    }
    ThrowIfBroken();
    return false;
}

void* X11Inbox::AwaitReply(unsigned sequence)
{
    if (xcb_flush(connection_) <= 0)
        ThrowIfBroken();
    void* reply = nullptr;
    const auto arrived = [&] {
        xcb_generic_error_t* error = nullptr;
        const bool done = xcb_poll_for_reply(connection_, sequence, &reply, &error);
        std::free(error);
        ThrowIfBroken();
        return done;
    };
    const auto answered = [&] {
        if (!answeredThrough_ || static_cast<int>(sequence - *answeredThrough_) > 0)
            answeredThrough_ = sequence;
        return reply;
    };
    for (;;) {
        if (arrived())
            return answered();
        // The reply may sit behind events: those are read and kept in order.
        if (EventOf event { xcb_poll_for_event(connection_) }) {
            early_.push_back(std::move(event));
            continue;
        }
        ThrowIfBroken();
        // What the socket had is read by now, and the reply may have been in it.
        if (arrived())
            return answered();
        WaitForReplyData();
    }
}

ReplyOf<xcb_generic_error_t> X11Inbox::AwaitCheck(xcb_void_cookie_t cookie)
{
    // A request without a reply is known done once a later one is answered.
    if (!answeredThrough_ || static_cast<int>(cookie.sequence - *answeredThrough_) > 0) {
        const xcb_get_input_focus_cookie_t later = xcb_get_input_focus(connection_);
        (void)Await<xcb_get_input_focus_reply_t>(later.sequence);
    }
    return ReplyOf<xcb_generic_error_t>(xcb_request_check(connection_, cookie)); // answered by now
}

}
