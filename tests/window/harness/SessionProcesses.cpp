#include "harness/SessionProcesses.h"

#include "harness/Deadline.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace window_test {

namespace {

// How long the session's processes have to end on SIGTERM before they are killed.
constexpr milliseconds politeEnd { 3'000 };

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    bool zombie = false;
    std::string name;
};

std::vector<ProcessEntry> AllProcesses()
{
    std::vector<ProcessEntry> processes;
    DIR* proc = opendir("/proc");
    if (!proc)
        return processes;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue; // it ended meanwhile
        // "PID (NAME) STATE PARENT GROUP ...", where NAME may hold anything, ')' too.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = '?';
        ProcessEntry process;
        process.pid = static_cast<pid_t>(pid);
        process.name = line.substr(open + 1, close - open - 1);
        rest >> state >> process.parent >> process.group;
        process.zombie = state == 'Z' || state == 'X';
        processes.push_back(process);
    }
    closedir(proc);
    return processes;
}

bool StartedWith(pid_t pid, const std::string& inherited)
{
    std::ifstream environment("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string entry;
    while (std::getline(environment, entry, '\0'))
        if (entry == inherited)
            return true;
    return false;
}

std::vector<ProcessEntry> Descendants(const std::vector<ProcessEntry>& processes, pid_t ancestor)
{
    std::multimap<pid_t, const ProcessEntry*> children;
    for (const ProcessEntry& process : processes)
        children.emplace(process.parent, &process);
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents { ancestor };
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child) {
            found.push_back(*child->second);
            parents.push_back(child->second->pid);
        }
    }
    return found;
}

// A zombie keeps its group but not its environment: one of a program's group is the session's
// even once dead, one outside every group only while it lives.
std::vector<ProcessEntry> OfTheSession(const SessionMarks& marks)
{
    std::vector<ProcessEntry> found;
    for (const ProcessEntry& process : Descendants(AllProcesses(), getpid()))
        if (std::find(marks.groups.begin(), marks.groups.end(), process.group) != marks.groups.end()
            || (!process.zombie && StartedWith(process.pid, marks.inherited)))
            found.push_back(process);
    return found;
}

std::string Describe(const std::vector<ProcessEntry>& processes)
{
    std::ostringstream text;
    for (const ProcessEntry& process : processes)
        text << (text.tellp() > 0 ? ", " : "") << process.name << " (pid " << process.pid
             << (process.zombie ? ", not reaped" : "") << ")";
    return text.str();
}

} // namespace

void KeepOrphansOfDescendants() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

std::string EndSessionProcesses(const SessionMarks& marks)
{
    const Deadline polite(politeEnd);
    const Deadline last(patience);
    std::set<pid_t> asked;
    std::vector<ProcessEntry> left;
    do {
        left = OfTheSession(marks);
        for (auto process = left.begin(); process != left.end();) {
            // A dead one is reaped by its parent, or by this process once it is its parent.
            if (process->zombie) {
                if (process->parent == getpid() && waitpid(process->pid, nullptr, WNOHANG) == process->pid) {
                    process = left.erase(process);
                    continue;
                }
            } else if (asked.insert(process->pid).second) {
                kill(process->pid, SIGCONT); // in case a test left it stopped
                kill(process->pid, SIGTERM);
            } else if (polite.Passed()) {
                kill(process->pid, SIGKILL);
            }
            ++process;
        }
        if (left.empty())
            return {};
        PollPause();
    } while (!last.Passed());
    return Describe(left);
}

std::string ProcessesStartedWith(const std::string& inherited)
{
    std::vector<ProcessEntry> found;
    for (const ProcessEntry& process : AllProcesses())
        if (!process.zombie && StartedWith(process.pid, inherited))
            found.push_back(process);
    return Describe(found);
}

} // namespace window_test
