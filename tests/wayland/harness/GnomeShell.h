#pragma once
// A private GNOME Shell for one fixture: headless, Wayland (with its Xwayland if asked), with virtual monitors of given
// device sizes, run as the test user in mount, network and PID namespaces of its own. With
// /run/systemd hidden it takes its own login manager; its system and session buses are private
// too. It runs in unsafe mode, which opens org.gnome.Shell.Eval and the screenshot interface to
// the test: the screen is read back through org.gnome.Shell.Screenshot, and keys, clicks and
// touches come from Clutter virtual devices made at start-up, before any program runs.

#include "harness/ChildProcess.h"
#include "harness/ScreenImage.h"
#include "harness/TestUser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wayland_test {

struct GnomeShellSetup {
    std::vector<window_test::ScreenSize> monitors; // one virtual monitor each, in device pixels
    bool fractionalScales = false;                 // mutter's scale-monitor-framebuffer
    // Above 0: the shell runs under gnome-session (its built-in manager, with the shell and GNOME's
    // screen saver proxy as its only components), whose idle decision comes after this many
    // seconds with no input.
    unsigned idleDelaySeconds = 0;
    bool xwayland = false; // mutter starts its Xwayland with the shell
};

// One monitor as the display settings leave it: on, alone, at this scale.
struct GnomeMonitor {
    std::size_t index = 0; // among the virtual monitors, from 0
    double scale = 1.0;    // the nearest scale mutter offers for the monitor's mode is taken
};

class GnomeShell {
public:
    // Starts GNOME Shell and returns once its opening animation has ended and the overview is
    // hidden. Throws std::runtime_error, with its log, if it does not get there.
    explicit GnomeShell(const GnomeShellSetup& setup);
    ~GnomeShell(); // ends its namespace, and all in it, by its launcher's pid; removes its folder
    GnomeShell(const GnomeShell&) = delete;
    GnomeShell& operator=(const GnomeShell&) = delete;

    [[nodiscard]] const std::string& RuntimeDir() const { return runtimeDir_.Path(); }
    [[nodiscard]] const std::string& SocketName() const { return socketName_; }
    [[nodiscard]] std::string Log() const { return log_.Contents(); }
    // The environment a program of this session gets.
    [[nodiscard]] std::vector<std::string> SessionEnvironment() const;
    // The environment of an X11 program of this session, run by X11Launcher: the shell's DISPLAY
    // and XAUTHORITY (its Xwayland refuses a client without them), no WAYLAND_DISPLAY. Throws std::runtime_error if the
    // shell runs no Xwayland.
    [[nodiscard]] std::vector<std::string> XwaylandEnvironment();
    // What runs an X11 program as the test user inside the shell's mount and network namespaces,
    // where its Xwayland's sockets are: a launcher for ProgramUnderTest.
    [[nodiscard]] std::vector<std::string> X11Launcher() const;

    // gdbus call, as the test user, on the shell's session bus; passes with what it printed as the message.
    testing::AssertionResult Call(const std::vector<std::string>& arguments);
    // JavaScript run in the shell, perhaps more than once; passes with its result (as JSON) as the message.
    testing::AssertionResult Eval(const std::string& script);
    // Keeps only this monitor on, at this scale, as the display settings do; returns once the
    // stage has the monitor's device size.
    testing::AssertionResult UseMonitor(const GnomeMonitor& monitor);
    // The whole stage in device pixels. Throws std::runtime_error if the shell does not give it.
    [[nodiscard]] window_test::ScreenImage Capture();
    // Presses and releases a key by its Clutter key symbol's name ("space", "Escape").
    testing::AssertionResult Tap(const std::string& keyName);
    // Presses and releases it `times` times at once, as fast as the shell takes them.
    testing::AssertionResult Flood(const std::string& keyName, long times);
    // Moves the pointer to (x, y) of the stage, in logical units.
    testing::AssertionResult PointAt(int x, int y);
    // Presses and releases the pointer's first or third button.
    testing::AssertionResult Click(int button = 1);
    // A finger (a slot of the touch screen, from 0) comes down at (x, y) of the stage in logical
    // units, moves there, or leaves the screen.
    testing::AssertionResult TouchDown(int slot, double x, double y);
    testing::AssertionResult TouchMotion(int slot, double x, double y);
    testing::AssertionResult TouchUp(int slot);

private:
    // The session gnome-session runs: the shell started by command, and the proxy; returns its
    // autostart folder.
    std::string WriteSession(const std::vector<std::string>& shell);
    testing::AssertionResult ApplyMonitor(const GnomeMonitor& monitor, double& scale, window_test::ScreenSize& device);
    // Runs script once, with Clutter and now (in microseconds) defined, however often it is sent.
    testing::AssertionResult Input(const std::string& script);
    testing::AssertionResult WaitForStage(window_test::ScreenSize device, double scale);

    GnomeShellSetup setup_;
    TestUserFolder runtimeDir_;
    std::string socketName_ = "wayland-gnome";
    std::string busAddress_;
    window_test::CaptureFile log_ { "gnome-shell-log" };
    std::unique_ptr<window_test::ChildProcess> process_;
    long inputs_ = 0;
};

} // namespace wayland_test
