#pragma once
// What the kernel says about a running process: the CPU time it has used, its peak resident
// memory and how many of its mappings hold a whole frame.

#include <sys/types.h>

#include <chrono>
#include <cstdint>

namespace bench {

struct CpuTime {
    std::uint64_t nanoseconds = 0; // on a CPU, all threads: /proc/PID/task/*/schedstat
    long ticks = 0;                // user plus system time in clock ticks: /proc/PID/stat
    long minorFaults = 0;          // pages first touched or mapped anew, from /proc/PID/stat
};

[[nodiscard]] CpuTime CpuTimeOf(pid_t pid);
// The CPU time a process uses in `period` with no input, once it has had half a second to settle
// its window after start-up.
[[nodiscard]] CpuTime IdleCpuTime(pid_t pid, std::chrono::seconds period);
[[nodiscard]] double MillisecondsPerTick();
// VmHWM from /proc/PID/status, in KiB.
[[nodiscard]] long PeakResidentKib(pid_t pid);
// Mappings in /proc/PID/smaps with at least `bytes` of them resident: the memory that could
// hold a whole frame (a reserved but untouched thread stack does not count).
[[nodiscard]] int MappingsHoldingAtLeast(pid_t pid, std::uint64_t bytes);

}
