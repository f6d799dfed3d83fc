#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>

namespace runtime {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyOf = std::unique_ptr<Reply, FreeReply>;
using EventOf = ReplyOf<xcb_generic_event_t>;

// What comes from the X server, in the order it was sent. An exit signal ends the wait for an
// event; the wait for a reply goes on, since the exit needs the server too (a server that never
// answers is left to the thread that watches the signals). libxcb reads the socket only once the
// events it holds are taken, so however fast input comes the program holds a bounded amount of
// it; the rest waits in the server.
class X11Inbox {
public:
    explicit X11Inbox(xcb_connection_t* connection)
        : connection_(connection)
    {
    }

    // The next event, waited for up to `timeoutMilliseconds` (0: not at all, -1: as long as it
    // takes); null when none came by then, or once an exit signal came (ExitSignalled). Throws
    // RuntimeError when the connection is broken.
    [[nodiscard]] EventOf Next(int timeoutMilliseconds);

    // Whether Next(0) has an event at hand: one kept, one libxcb holds, or one the socket has
    // (read without blocking).
    [[nodiscard]] bool HasEvent();

    // The reply to request `sequence` (already sent: Await flushes), or null when it brought an
    // error. Events that arrive before it are kept for Next.
    template <typename Reply> [[nodiscard]] ReplyOf<Reply> Await(unsigned sequence)
    {
        return ReplyOf<Reply>(static_cast<Reply*>(AwaitReply(sequence)));
    }
    // The error of a checked request without a reply; null when it succeeded. No round trip
    // when a later request was answered already.
    [[nodiscard]] ReplyOf<xcb_generic_error_t> AwaitCheck(xcb_void_cookie_t cookie);

    [[nodiscard]] bool ExitSignalled() const { return exitSignalled_; }

private:
    void* AwaitReply(unsigned sequence);
    enum class Wait : std::uint8_t { Data, Signal, TimedOut };
    // Waits until the socket has data, an exit signal came or the time is up (-1: no limit).
    Wait WaitForData(int timeoutMilliseconds);
    // Waits until the socket has data, an exit signal or not.
    void WaitForReplyData();
    void ThrowIfBroken() const;

    xcb_connection_t* connection_;
    std::deque<EventOf> early_;               // came while a reply was awaited
    std::optional<unsigned> answeredThrough_; // every request up to this one is answered
    bool exitSignalled_ = false;
};

}
