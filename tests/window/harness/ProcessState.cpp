#include "harness/ProcessState.h"

#include <filesystem>
#include <fstream>

namespace window_test {

namespace {

std::string ProcPath(pid_t pid, const char* leaf) { return "/proc/" + std::to_string(pid) + "/" + leaf; }

} // namespace

// Read line by line: the lines have no fixed count of words ("State:\tD (disk sleep)" has one
// more than "State:\tS (sleeping)"), so reading name and value pairs would lose the field.
std::bitset<64> SignalSet(pid_t pid, const std::string& field)
{
    std::ifstream status(ProcPath(pid, "status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field))
            return std::bitset<64>(std::stoull(line.substr(field.size()), nullptr, 16));
    return {};
}

bool HandlesSignal(pid_t pid, int signal)
{
    return SignalSet(pid, "SigBlk:").test(signal - 1) || SignalSet(pid, "SigCgt:").test(signal - 1);
}

bool SignalPending(pid_t pid, int signal) { return SignalSet(pid, "ShdPnd:").test(signal - 1); }

bool HoldsASocket(pid_t pid)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ProcPath(pid, "fd"), error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable).string().starts_with("socket:"))
            return true;
    }
    return false;
}

bool Waiting(pid_t pid)
{
    // The state follows the command's name, which is in parentheses and may hold anything.
    std::ifstream stat(ProcPath(pid, "stat"));
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(") ");
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

} // namespace window_test
