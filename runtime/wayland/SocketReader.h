#pragma once

#include <atomic>
#include <thread>

struct wl_display;
struct wl_event_queue;

namespace runtime::wayland {

// Reads the compositor's socket on a thread of its own, as fast as the compositor writes, so
// that its side never fills (a compositor drops a client whose socket stays full for a few
// milliseconds) whatever the program's own thread is doing: drawing, copying a frame, waiting
// for the kernel to give it fresh memory. The program's own thread reads it as well whenever it
// looks for input (ReadWaiting), so that the socket is read while either thread runs: on a
// loaded machine one of them may get no processor for milliseconds. It only reads: the events go
// to their queues, and the thread that dispatches them alone runs every handler. WakeFd is
// readable once this thread has read or the reading has stopped over a failed connection.
class SocketReader {
public:
    // Starts reading; raises RuntimeError when it cannot.
    explicit SocketReader(wl_display* display);
    // Stops reading and waits for the thread to end.
    ~SocketReader();
    SocketReader(const SocketReader&) = delete;
    SocketReader& operator=(const SocketReader&) = delete;

    [[nodiscard]] int WakeFd() const { return wakeFd_; }
    // Makes WakeFd unreadable again until the next read; done before the events are dispatched,
    // so that none read meanwhile goes unnoticed.
    void TakeWake();
    // Reads what the compositor has sent so far into the event queues, without waiting for more,
    // on the calling thread. False once the connection has failed.
    bool ReadWaiting();
    // Why the reading stopped when it was not the connection's failure (which the display
    // reports itself): an errno, or 0.
    [[nodiscard]] int Failure() const { return failure_; }

private:
    void Read();
    void Close();
    void Wake();

    wl_display* display_;
    // Empty for good: preparing to read on it never waits for events to be dispatched first.
    wl_event_queue* ownQueue_ = nullptr;
    int wakeFd_ = -1;
    int stopFd_ = -1;
    std::atomic<int> failure_ = 0;
    std::thread thread_;
};

}
