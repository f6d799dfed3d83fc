#pragma once

namespace runtime {

// SIGINT, SIGTERM and SIGHUP end the program through its normal exit (the pointer back, the
// window gone, status 0), never by the signal itself. They are blocked from before main() runs,
// in every thread, and a host reads them from one descriptor in its event loop.
//
// Blocks the exit signals in the calling thread and ignores SIGPIPE; idempotent. Runs by itself
// before main(); call it again only from a thread that does not inherit the mask.
void BlockExitSignals();

// A non-blocking, close-on-exec signalfd that becomes readable when an exit signal is pending;
// -1 when the kernel gives none. Made once, shared by every caller.
[[nodiscard]] int ExitSignalFd();

// Takes every pending exit signal off the descriptor. True when there was at least one.
bool TakeExitSignals();

}
