#pragma once
// The desktops people run on X11, started on the test's own X server as a session starts them:
// a window manager, its compositor if it has one, and its panel or bar, each in a private home
// folder (default settings, nothing of the developer's) and, where they need one, a private
// D-Bus session bus. The constructor returns once the desktop is whole: the manager has
// announced itself, its compositor holds the compositing selection and its bar is up.

#include "harness/ChildProcess.h"
#include "harness/PrivateSessionBus.h"

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace window_test {

enum class DesktopKind {
    Openbox,
    PicomBesideOpenbox,              // picom with its default settings
    PicomUnredirectingBesideOpenbox, // picom --unredir-if-possible
    Mutter,                          // mutter --x11 --replace: GNOME's manager and compositor
    KWin,                            // kwin_x11: KDE Plasma's
    Xfce,                            // xfwm4 with its compositor, and xfce4-panel
    XfceWithoutCompositor,
    I3,      // with i3bar
    Awesome, // with its wibar
    Fluxbox, // with its toolbar
    IceWM,   // with its taskbar
    // Window managers that composite themselves: each draws every window through its compositor,
    // override-redirect ones too.
    Marco,         // MATE's, compositing by default
    Metacity,      // metacity --composite: GNOME Flashback's
    Compiz,        // compiz 0.8 with its core alone (no configuration plug-in)
    Budgie,        // budgie-wm, Budgie's mutter
    Enlightenment, // with its standard profile (and its shelf)
    Muffin,        // Cinnamon's mutter
    XMonad,        // its default configuration: no EWMH at all, every window tiled inside a border
    // tint2 with its default configuration, a panel along the bottom that asks to stay on top,
    // beside xfwm4 without its compositor, kwin_x11 and openbox.
    XfwmWithTint2,
    KWinWithTint2,
    OpenboxWithTint2,
};

std::string Describe(DesktopKind kind); // "Openbox", "PicomBesideOpenbox", ...

// True if the desktop composites: a process of its own draws what the windows show.
[[nodiscard]] bool Composites(DesktopKind kind);
// True if its compositor leaves a window that asks for it to reach the screen by itself.
// picom with its default settings (9.1), marco 1.26, metacity 3.46 and compiz 0.8 composite every
// window, override-redirect ones too, whatever the window asks: there no program's pixels reach
// the screen but through the compositor.
[[nodiscard]] bool LetsAWindowBypassIt(DesktopKind kind);

class Desktop {
public:
    // Throws std::runtime_error, with what its programs printed, if it does not come up whole;
    // whatever it had started is ended then, as by Stop.
    Desktop(DesktopKind kind, const std::string& display);
    ~Desktop(); // Stop, if it has not been called
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    [[nodiscard]] DesktopKind Kind() const { return kind_; }
    // The process that composites the screen (the manager itself for most), or nullopt.
    [[nodiscard]] std::optional<pid_t> CompositorPid() const;
    // What its programs printed, for failure messages.
    [[nodiscard]] std::string Log() const;

    // Ends the session: its programs by their pids, the last started first, then its bus, then
    // every process they left (found by their group or by the session's home in their
    // environment, see SessionProcesses.h), and removes its home folder. Returns what is left of
    // it after that, described (a process, the folder), or "" when nothing is; it stays stopped.
    std::string Stop();

private:
    class Home;

    void Start(const std::vector<std::string>& command);
    void Bring(); // starts its programs and waits until it is whole

    DesktopKind kind_;
    std::string display_;
    std::unique_ptr<Home> home_;
    std::vector<std::string> environment_;
    CaptureFile log_ { "desktop-log" };
    std::unique_ptr<PrivateSessionBus> bus_;
    std::vector<std::unique_ptr<ChildProcess>> programs_;
    int compositor_ = -1; // index in programs_
    int acpid_ = -1;      // the socket of the session's acpid, where it has one of its own
    bool stopped_ = false;
};

// Stops a process with SIGSTOP while this lives, and lets it go on (SIGCONT) when it goes.
class Suspended {
public:
    explicit Suspended(pid_t pid);
    ~Suspended();
    Suspended(const Suspended&) = delete;
    Suspended& operator=(const Suspended&) = delete;

private:
    pid_t pid_;
};

} // namespace window_test
