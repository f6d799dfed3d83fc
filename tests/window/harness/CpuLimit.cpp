#include "harness/CpuLimit.h"

#include "harness/Deadline.h"

#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>

namespace window_test {

namespace {

namespace fs = std::filesystem;

bool Write(const std::string& path, const std::string& text)
{
    std::ofstream file(path);
    file << text;
    file.flush();
    return static_cast<bool>(file);
}

bool Lists(const std::string& path, const std::string& word)
{
    std::ifstream file(path);
    for (std::string each; file >> each;)
        if (each == word)
            return true;
    return false;
}

}

CpuLimit::CpuLimit(pid_t pid, int percent)
    : pid_(pid)
{
    if (geteuid() != 0) {
        whyNot_ = "control groups are made by root only";
        return;
    }
    const std::string name = "displaytest-cpu-limit-" + std::to_string(getpid()) + "-" + std::to_string(pid);
    constexpr int period = 100'000; // microseconds
    const int quota = period / 100 * percent;
    std::error_code ignored;
    if (fs::exists("/sys/fs/cgroup/cgroup.controllers")) {
        // cgroup v2: the cpu controller must be given to the root's children already.
        if (!Lists("/sys/fs/cgroup/cgroup.subtree_control", "cpu")) {
            whyNot_ = "cgroup v2 without the cpu controller for its groups";
            return;
        }
        parent_ = "/sys/fs/cgroup";
        group_ = parent_ + "/" + name;
        if (!fs::create_directory(group_, ignored)
            || !Write(group_ + "/cpu.max", std::to_string(quota) + " " + std::to_string(period))) {
            whyNot_ = "cannot make a cgroup v2 group with cpu.max";
            return;
        }
    } else if (fs::exists("/sys/fs/cgroup/cpu/cpu.cfs_quota_us")) {
        parent_ = "/sys/fs/cgroup/cpu";
        group_ = parent_ + "/" + name;
        if (!fs::create_directory(group_, ignored) || !Write(group_ + "/cpu.cfs_period_us", std::to_string(period))
            || !Write(group_ + "/cpu.cfs_quota_us", std::to_string(quota))) {
            whyNot_ = "cannot make a cgroup v1 cpu group with a quota";
            return;
        }
    } else {
        whyNot_ = "no cpu control group here";
        return;
    }
    if (!Write(group_ + "/cgroup.procs", std::to_string(pid)))
        whyNot_ = "cannot move the process into its cpu group";
}

CpuLimit::~CpuLimit()
{
    if (group_.empty())
        return;
    (void)Write(parent_ + "/cgroup.procs", std::to_string(pid_)); // fails once it has ended: so much the better
    // The group can go once the kernel has taken its last process out.
    (void)WaitUntil([&] { return rmdir(group_.c_str()) == 0 || errno == ENOENT; });
}

} // namespace window_test
