#pragma once
// The processes of one desktop session beside the programs the harness started itself: the
// daemons and helpers those programs start, some of which outlive them (Enlightenment's efreetd
// lingers after Enlightenment has gone and rebuilds its icon cache in the session's home seconds
// later; enlightenment_thumb leaves for a session of its own). They are found by what they keep
// from the session, never by name, and only among this process's descendants.

#include <sys/types.h>

#include <string>
#include <vector>

namespace window_test {

struct SessionMarks {
    std::vector<pid_t> groups; // the process groups of the session's own programs
    std::string inherited;     // an environment entry the session's programs all start with
};

// Makes this process the one that the orphans of its descendants are given to (a child
// subreaper): a daemon that leaves its parent, or whose parent ends, stays a descendant, where it
// can be found and ended, rather than going to the machine's init.
void KeepOrphansOfDescendants();

// Ends every descendant of this process that is in one of the groups or started with the
// entry: SIGTERM first, SIGKILL to any still there after a while, until none is left; reaps those
// that have become this process's children. Returns what remained (empty when nothing did).
std::string EndSessionProcesses(const SessionMarks& marks);

// The processes anywhere on the machine that started with the entry, described ("" if none).
[[nodiscard]] std::string ProcessesStartedWith(const std::string& inherited);

} // namespace window_test
