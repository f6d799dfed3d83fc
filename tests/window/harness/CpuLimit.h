#pragma once
// A process held to a small share of one processor, as on a slow or busy machine, through a
// control group of its own (cgroup v2's cpu.max, or v1's CFS quota). The group is removed when
// this goes; the process, if it still runs, is moved back first.

#include <sys/types.h>

#include <string>

namespace window_test {

class CpuLimit {
public:
    // Holds pid to `percent` of one processor. Where no group can be made (not root, no cpu
    // controller to use), nothing is held and WhyNot says why.
    CpuLimit(pid_t pid, int percent);
    ~CpuLimit();
    CpuLimit(const CpuLimit&) = delete;
    CpuLimit& operator=(const CpuLimit&) = delete;

    [[nodiscard]] const std::string& WhyNot() const { return whyNot_; }

private:
    pid_t pid_;
    std::string group_;  // the group's folder, empty when none was made
    std::string parent_; // where the process goes back to
    std::string whyNot_;
};

} // namespace window_test
