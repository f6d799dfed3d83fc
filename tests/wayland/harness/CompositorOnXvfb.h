#pragma once
// A private Wayland compositor for one test on its X11 back end inside a private Xvfb, whichever
// compositor it is: its one output is an X window the size of the X screen, so what the output
// shows is read back from the X server, and keys and clicks reach it as the X server's own input
// (XTest) on that window. WestonCompositor and KwinX11Compositor say how each is started.

#include "harness/ChildProcess.h"
#include "harness/TestUser.h"
#include "harness/XClient.h"
#include "harness/XvfbServer.h"

#include <memory>
#include <string>
#include <vector>

namespace wayland_test {

class CompositorOnXvfb {
public:
    // The compositor's output window is to cover the X screen; it opens its socket as
    // SocketName() in RuntimeDir(). Nothing is started until Start.
    CompositorOnXvfb(window_test::ScreenSize device, const std::string& name, const std::string& compositorName);
    ~CompositorOnXvfb(); // Stop(), then removes its folder and stops its Xvfb by its pid
    CompositorOnXvfb(const CompositorOnXvfb&) = delete;
    CompositorOnXvfb& operator=(const CompositorOnXvfb&) = delete;

    [[nodiscard]] std::string Log() const { return log_.Contents(); }
    // The environment a program started in the compositor's session has.
    [[nodiscard]] std::vector<std::string> SessionEnvironment() const;
    // The X server's side: the output's pixels and the input into it.
    [[nodiscard]] window_test::XClient& X() { return *x_; }

protected:
    // Starts the compositor's command as the test user, with XDG_RUNTIME_DIR, HOME, PATH,
    // DISPLAY and `environment` set, and returns once its socket answers and its output window
    // covers the X screen. Throws std::runtime_error, with its log, if not.
    void Start(const std::vector<std::string>& command, const std::vector<std::string>& environment = {});
    // Stops the compositor by its pid, before what it uses is stopped.
    void Stop();

    [[nodiscard]] const std::string& RuntimeDir() const { return runtimeDir_.Path(); }
    [[nodiscard]] const std::string& SocketName() const { return socketName_; }
    [[nodiscard]] std::string XDisplayName() const { return xvfb_.DisplayName(); }

private:
    window_test::ScreenSize device_;
    std::string compositorName_; // as errors name it
    window_test::XvfbServer xvfb_;
    TestUserFolder runtimeDir_;
    std::string socketName_;
    window_test::CaptureFile log_;
    std::unique_ptr<window_test::ChildProcess> process_;
    std::unique_ptr<window_test::XClient> x_;
};

} // namespace wayland_test
