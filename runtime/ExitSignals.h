#pragma once

namespace runtime {

// SIGINT, SIGTERM and SIGHUP ask the program to end through its normal exit (the pointer back,
// the window gone, status 0); none ends it by the signal itself. From before main() runs, a
// handler takes them in whichever thread they reach, and the calls they interrupt restart
// (a wait such as poll() returns EINTR, as always). SIGPIPE is ignored.

// Ends the process at once, reporting reason in the program's error line; never returns.
using EndAtOnce = void (*)(const char* reason);

// Gives the way to force the end; main() calls it before a host starts. The first signal makes
// ExitSignalFd() readable. The normal exit then waits on the display, which may have stopped
// answering: if ExitFinished() has not been called 5 s after the first signal, or 1 s after a
// further one, `end` is called, from the handler of a timer's signal (SIGRTMIN). With no timer
// to be had the signals are still read from ExitSignalFd(), but nothing is forced.
void WatchExitSignals(EndAtOnce end);
// The normal exit is done with the display: nothing is forced from now on. Should the watcher
// already be forcing the end, waits for it instead, so the status is that of the forced end.
void ExitFinished();
// Ends the process through the function main() gave, for a failure no code can return from (a
// library callback that must not return).
[[noreturn]] void EndNow(const char* reason);

// A non-blocking, close-on-exec descriptor that becomes readable once an exit signal has come;
// -1 when the kernel gives none. The same for every caller.
[[nodiscard]] int ExitSignalFd();
// Empties ExitSignalFd(). True when an exit signal had come since it was last emptied.
bool TakeExitSignals();
// False only when certainly no exit signal has come yet: a check without a system call, for a
// loop that looks before every event (TakeExitSignals then tells).
[[nodiscard]] bool ExitSignalMayHaveCome();

}
