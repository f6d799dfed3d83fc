#pragma once
// The desktop's own programs, run on the test's X server: a window manager (openbox), and
// the command-line tools a user or a session runs (setxkbmap, xdotool, xmessage).

#include "harness/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display, whose header would bring its macros to every includer

namespace window_test {

// The EWMH sign that a window manager runs: the root names a window that names itself
// (_NET_SUPPORTING_WM_CHECK).
[[nodiscard]] bool WindowManagerAnnounced(_XDisplay* display);

// openbox managing the display while this lives; stopped by its pid.
class WindowManager {
public:
    // Returns once openbox has announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
    // Throws std::runtime_error, with what it printed, if it does not.
    explicit WindowManager(const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    [[nodiscard]] pid_t Pid() const { return process_->Pid(); }

private:
    CaptureFile log_ { "openbox-log" };
    std::unique_ptr<ChildProcess> process_;
};

// A tool started on display and left running, e.g. xmessage; killed when this is destroyed.
class RunningTool {
public:
    RunningTool(const std::vector<std::string>& command, const std::string& display);

    [[nodiscard]] ChildProcess& Process() { return process_; }
    [[nodiscard]] std::string Output() const { return output_.Contents(); }

private:
    CaptureFile output_ { "tool-output" };
    ChildProcess process_;
};

// Runs a tool on display to its end. Throws std::runtime_error, with what it printed, if it
// fails or does not end.
void RunTool(const std::vector<std::string>& command, const std::string& display);

} // namespace window_test
