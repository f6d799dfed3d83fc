#pragma once
// What a running process has reached, read from /proc: the events a test waits for where the
// program shows nothing on the screen yet (it has blocked a signal, taken one, connected).

#include <sys/types.h>

#include <bitset>
#include <string>

namespace window_test {

// One of the process's signal sets from /proc/PID/status, by its field name ("SigBlk:" for the
// blocked, "SigCgt:" the caught, "ShdPnd:" the pending ones); bit n - 1 is signal n. Empty once
// the process is gone.
[[nodiscard]] std::bitset<64> SignalSet(pid_t pid, const std::string& field);

// True once the process blocks or catches signal: from then on it can handle it.
[[nodiscard]] bool HandlesSignal(pid_t pid, int signal);

// True while signal, sent to the process, waits to be taken. Two of the same kind sent while
// the first waits are merged into one by the kernel.
[[nodiscard]] bool SignalPending(pid_t pid, int signal);

// True while the process holds a socket, e.g. its connection to a display server.
[[nodiscard]] bool HoldsASocket(pid_t pid);

// True while the process's main thread waits (state S), e.g. for an answer that does not come.
[[nodiscard]] bool Waiting(pid_t pid);

} // namespace window_test
