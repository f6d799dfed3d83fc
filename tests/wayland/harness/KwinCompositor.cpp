#include "harness/KwinCompositor.h"

#include "harness/Deadline.h"
#include "harness/TestUser.h"
#include "harness/WaylandSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wayland_test {

using namespace window_test;
namespace fs = std::filesystem;

KwinCompositor::KwinCompositor(ScreenSize logicalSize, const std::string& scale, bool xwayland, bool lockScreen)
    : runtimeDir_("kwin")
    , bus_(std::make_unique<PrivateSessionBus>(runtimeDir_.Path() + "/bus",
          std::vector<std::string> { "HOME=" + runtimeDir_.Path(), "PATH=/usr/bin:/bin" }, AsTestUser({})))
    // The build tree may be closed to the test user (a checkout in a private temporary folder).
    , toolPath_(CopyForTestUser(KWIN_TOOL, runtimeDir_.Path()))
{
    ChildSetup setup;
    // Debian's kwin_wayland carries the file capability cap_sys_resource, which it uses only to
    // raise its own limits. Where that capability is not in the bounding set (a container, a CI
    // sandbox), the kernel refuses to exec the file at all; a plain copy carries none.
    setup.command = AsTestUser({ CopyForTestUser("/usr/bin/kwin_wayland", runtimeDir_.Path()), "--virtual",
        "--no-global-shortcuts", "--no-kactivities", "--socket", socketName_, "--width",
        std::to_string(logicalSize.width), "--height", std::to_string(logicalSize.height), "--scale", scale });
    if (!lockScreen)
        setup.command.push_back("--no-lockscreen");
    if (xwayland)
        setup.command.push_back("--xwayland");
    setup.environment = { "XDG_RUNTIME_DIR=" + runtimeDir_.Path(), "HOME=" + runtimeDir_.Path(), "PATH=/usr/bin:/bin",
        "DBUS_SESSION_BUS_ADDRESS=" + bus_->Address(), "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1",
        "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1" };
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    process_ = std::make_unique<ChildProcess>(setup);

    const std::string socketPath = runtimeDir_.Path() + "/" + socketName_;
    WaitForCompositorStart(
        *process_, "KWin", [&] { return fs::exists(socketPath) && WaylandSocketAnswers(socketPath); },
        "open its socket", [&] { return Log(); }, milliseconds { 30'000 });
}

KwinCompositor::~KwinCompositor()
{
    if (touchCommands_ >= 0)
        close(touchCommands_);
    if (touchAnswers_ >= 0)
        close(touchAnswers_);
    touchTool_.reset();
    process_->Stop(SIGTERM);
    bus_.reset();
}

std::vector<std::string> KwinCompositor::ProgramEnvironment() const
{
    return WaylandSessionEnvironment(runtimeDir_.Path(), socketName_);
}

std::vector<std::string> KwinCompositor::ProgramEnvironmentOnX11() const
{
    // KWin's child Xwayland, started with the display it listens on as its first argument.
    std::string display;
    const bool found = WaitUntil([&] {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue; // not a process
            std::ifstream stat(entry.path() / "stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const std::size_t close = text.rfind(')');
            if (close == std::string::npos || text.find("(Xwayland)") == std::string::npos)
                continue;
            std::istringstream fields(text.substr(close + 2));
            std::string state;
            pid_t parent = 0;
            if (!(fields >> state >> parent) || parent != process_->Pid())
                continue;
            std::ifstream commandLine(entry.path() / "cmdline");
            std::string program, first;
            if (std::getline(commandLine, program, '\0') && std::getline(commandLine, first, '\0')
                && first.starts_with(":")) {
                display = first;
                return true;
            }
        }
        return false;
    });
    if (!found)
        throw std::runtime_error("KWin started no Xwayland; its log: " + Log());
    std::vector<std::string> environment = EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
        "WAYLAND_DEBUG", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER", "XAUTHORITY" });
    environment.push_back("DISPLAY=" + display);
    return environment;
}

testing::AssertionResult KwinCompositor::RunTool(const std::vector<std::string>& arguments, int stdout_fd)
{
    CaptureFile complaint("kwin-tool-errors");
    ChildSetup setup;
    setup.command = { toolPath_ };
    setup.command.insert(setup.command.end(), arguments.begin(), arguments.end());
    setup.command = AsTestUser(setup.command);
    // What libwayland keeps for the events KWin sends the tool lives as long as the tool, a few
    // milliseconds: in a sanitized build that is no leak to fail a test over.
    setup.environment = { "HOME=" + runtimeDir_.Path(), "DBUS_SESSION_BUS_ADDRESS=" + bus_->Address(),
        "XDG_RUNTIME_DIR=" + runtimeDir_.Path(), "WAYLAND_DISPLAY=" + socketName_, "LSAN_OPTIONS=detect_leaks=0" };
    setup.stdout_fd = stdout_fd;
    setup.stderr_fd = complaint.Fd();
    ChildProcess tool(setup);
    if (tool.WaitForExit() != ExitStatus::Code(0))
        return testing::AssertionFailure() << complaint.Contents();
    return testing::AssertionSuccess();
}

testing::AssertionResult KwinCompositor::Flood(int keyCode, long times)
{
    CaptureFile ignored("kwin-tool-output");
    return RunTool({ "key", std::to_string(keyCode), std::to_string(times) }, ignored.Fd());
}

testing::AssertionResult KwinCompositor::Tap(int keyCode)
{
    CaptureFile ignored("kwin-tool-output");
    return RunTool({ "key", std::to_string(keyCode) }, ignored.Fd());
}

testing::AssertionResult KwinCompositor::PlugTouchScreen()
{
    if (touchTool_)
        return testing::AssertionSuccess();
    int commands[2];
    int answers[2];
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
        return testing::AssertionFailure() << "no pipe for the touch tool: " << std::strerror(errno);
    ChildSetup setup;
    setup.command = AsTestUser({ toolPath_, "touch", std::to_string(commands[0]) });
    setup.environment = { "HOME=" + runtimeDir_.Path(), "DBUS_SESSION_BUS_ADDRESS=" + bus_->Address(),
        "XDG_RUNTIME_DIR=" + runtimeDir_.Path(), "WAYLAND_DISPLAY=" + socketName_, "LSAN_OPTIONS=detect_leaks=0" };
    setup.stdout_fd = answers[1];
    setup.stderr_fd = log_.Fd();
    setup.inherited_fd = commands[0];
    touchTool_ = std::make_unique<ChildProcess>(setup);
    close(commands[0]);
    close(answers[1]);
    touchCommands_ = commands[1];
    touchAnswers_ = answers[0];
    return TouchAnswer("a touch screen");
}

testing::AssertionResult KwinCompositor::Touch(const std::string& command)
{
    if (auto plugged = PlugTouchScreen(); !plugged)
        return plugged;
    const std::string line = command + "\n";
    if (write(touchCommands_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return testing::AssertionFailure() << "the touch tool took no command: " << std::strerror(errno);
    return TouchAnswer("\"" + command + "\"");
}

testing::AssertionResult KwinCompositor::TouchAnswer(const std::string& asked)
{
    std::string answer;
    const Deadline deadline { patience };
    while (!answer.ends_with('\n')) {
        pollfd readable { touchAnswers_, POLLIN, 0 };
        char byte;
        if (deadline.Passed() || poll(&readable, 1, 100) < 0)
            return testing::AssertionFailure() << "the touch tool did not answer " << asked;
        if (!(readable.revents & (POLLIN | POLLHUP)))
            continue;
        if (read(touchAnswers_, &byte, 1) != 1)
            return testing::AssertionFailure() << "the touch tool ended at " << asked << "; KWin's log: " << Log();
        answer += byte;
    }
    if (answer != "ok\n")
        return testing::AssertionFailure() << "the touch tool said " << answer << " to " << asked;
    return testing::AssertionSuccess();
}

testing::AssertionResult KwinCompositor::SetScale(const std::string& scale)
{
    CaptureFile ignored("kwin-tool-output");
    return RunTool({ "scale", scale }, ignored.Fd());
}

ScreenImage KwinCompositor::Capture()
{
    CaptureFile image("kwin-screenshot");
    if (auto taken = RunTool({ "screenshot" }, image.Fd()); !taken)
        throw std::runtime_error("no screenshot from KWin: " + std::string(taken.message()));
    const std::string bytes = image.Contents();
    std::istringstream header(bytes);
    ScreenSize size;
    header >> size.width >> size.height;
    const std::size_t start = bytes.find('\n') + 1;
    if (!header || size.width <= 0 || size.height <= 0
        || bytes.size() - start != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 4)
        throw std::runtime_error("the screenshot tool wrote something else than an image");
    ScreenImage screen(size, black);
    const char* words = bytes.data() + start;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, words + (static_cast<std::size_t>(y) * size.width + x) * 4, 4);
            screen.Set(x, y, word);
        }
    }
    return screen;
}

} // namespace wayland_test
