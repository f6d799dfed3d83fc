#include "bench/ProcessStats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

namespace {

std::string ProcPath(pid_t pid, const std::string& leaf) { return "/proc/" + std::to_string(pid) + "/" + leaf; }

std::ifstream Open(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return in;
}

}

CpuTime CpuTimeOf(pid_t pid)
{
    CpuTime time;
    for (const auto& task : std::filesystem::directory_iterator(ProcPath(pid, "task"))) {
        std::ifstream schedstat(task.path() / "schedstat");
        std::uint64_t onCpu = 0;
        if (schedstat >> onCpu)
            time.nanoseconds += onCpu;
    }
    // The command name, in parentheses, may hold spaces: the fields are counted after it.
    std::ifstream stat = Open(ProcPath(pid, "stat"));
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // After the name: state is field 3, minflt field 10, utime field 14, stime field 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 10)
            time.minorFaults = std::stol(field);
        if (number == 14)
            utime = std::stol(field);
        if (number == 15)
            stime = std::stol(field);
    }
    time.ticks = utime + stime;
    return time;
}

CpuTime IdleCpuTime(pid_t pid, std::chrono::seconds period)
{
    std::this_thread::sleep_for(std::chrono::milliseconds { 500 });
    const CpuTime before = CpuTimeOf(pid);
    std::this_thread::sleep_for(period);
    const CpuTime after = CpuTimeOf(pid);
    return { after.nanoseconds - before.nanoseconds, after.ticks - before.ticks };
}

double MillisecondsPerTick() { return 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)); }

long PeakResidentKib(pid_t pid)
{
    std::ifstream status = Open(ProcPath(pid, "status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    throw std::runtime_error("no VmHWM in " + ProcPath(pid, "status"));
}

int MappingsHoldingAtLeast(pid_t pid, std::uint64_t bytes)
{
    std::ifstream smaps = Open(ProcPath(pid, "smaps"));
    int count = 0;
    for (std::string line; std::getline(smaps, line);)
        if (line.starts_with("Rss:") && std::stoull(line.substr(4)) * 1024 >= bytes)
            ++count;
    return count;
}

}
