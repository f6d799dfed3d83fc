#include "harness/GnomeShell.h"

#include "harness/Deadline.h"
#include "harness/ProgramUnderTest.h"
#include "harness/TestUser.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace wayland_test {

using namespace window_test;
namespace fs = std::filesystem;

namespace {

// GNOME Shell's start-up, its opening animation included, takes seconds on a loaded machine.
constexpr milliseconds startPatience { 60'000 };
// Seconds, as gdbus takes it: far more than any call here takes on a loaded machine. Now and
// then the shell leaves a call unanswered while it answers the next one at once, so a call
// without an answer by then is made again (the scripts sent are written so that running one
// twice does what running it once does).
constexpr std::chrono::seconds callTimeout { 3 };
// How long a call is made again. A shell seconds old can hold its main loop in its JavaScript
// garbage collector for 9 s on an idle machine, dropping the calls that come meanwhile (its log
// says "during the sweeping phase of GC").
constexpr milliseconds callPatience { 30'000 };

// Run as root in the new namespaces (the user's own root where the tests are not root): hides
// /run/systemd, so that the shell takes no login manager of the machine's, and starts what follows
// as the test user. The shell stays the namespace's first process, so that ending it ends every
// process the session started.
// With PRIVATE_TMP set (with Xwayland, and under gnome-session), /tmp is a tmpfs of the namespace's own too, but for
// the shell's folder and the program's (a build tree in /tmp, maybe a mount of its own there), which stay as they are:
// mutter numbers its X displays from :0, and it takes a lock file whose process it cannot see (of another PID
// namespace) for a stale one, so in the machine's /tmp it would take another X server's display. Its X clients run in
// the namespace (X11Launcher).
constexpr const char* launcher = R"(
[ -d /run/systemd ] && { mount -t tmpfs -o mode=0755 tmpfs /run/systemd || exit 1; }
if [ -n "$PRIVATE_TMP" ]; then
    mount --rbind /tmp /mnt && mount -t tmpfs -o mode=1777 tmpfs /tmp && mkdir -m 1777 /tmp/.X11-unix || exit 1
    for folder in "$XDG_RUNTIME_DIR" "$PROGRAM_FOLDER"; do
        case "$folder" in
        /tmp/?*) { mkdir -p "$folder" && mount --bind "/mnt${folder#/tmp}" "$folder"; } || exit 1 ;;
        esac
    done
fi
"$@" &
wait $!
)";

// As the test user: the private system and session buses, then the shell itself.
constexpr const char* session = R"(
dbus-daemon --session --fork --address="unix:path=$XDG_RUNTIME_DIR/system-bus" >/dev/null || exit 1
dbus-daemon --session --fork --address="unix:path=$XDG_RUNTIME_DIR/bus" >/dev/null || exit 1
exec "$@"
)";

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream file(path);
    file << contents;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
}

bool RunAsRoot() { return geteuid() == 0; }

// What a call printed, without gdbus's tuple around a shell's answer: (true, 'RESULT').
std::string EvalResult(const std::string& printed)
{
    static const std::regex answer(R"(^\(true, '(.*)'\)\s*$)");
    std::smatch m;
    return std::regex_match(printed, m, answer) ? m[1].str() : std::string();
}

} // namespace

GnomeShell::GnomeShell(const GnomeShellSetup& setup)
    : setup_(setup)
    , runtimeDir_("gnome")
    , busAddress_("unix:path=" + runtimeDir_.Path() + "/bus")
{
    const std::string settings = runtimeDir_.Path() + "/config/glib-2.0/settings";
    fs::create_directories(settings);
    // The keyfile settings back end keeps the shell off any dconf database of the machine's.
    // No notification banners: under load the shell showed one over the window as a case began.
    WriteFile(settings + "/keyfile",
        std::string("[org/gnome/desktop/notifications]\nshow-banners=false\n")
            + (setup.idleDelaySeconds > 0
                    ? "[org/gnome/desktop/session]\nidle-delay=uint32 " + std::to_string(setup.idleDelaySeconds) + "\n"
                    : "")
            + (setup.fractionalScales ? "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n"
                                      : ""));
    std::vector<std::string> shell { "/usr/bin/gnome-shell", "--headless", "--wayland", "--unsafe-mode",
        "--wayland-display=" + socketName_ };
    if (!setup.xwayland)
        shell.push_back("--no-x11");
    for (const ScreenSize& monitor : setup.monitors) {
        shell.push_back("--virtual-monitor");
        shell.push_back(Describe(monitor));
    }
    std::vector<std::string> asUser { "/bin/sh", "-c", session, "gnome-session" };
    if (setup.idleDelaySeconds > 0)
        asUser.insert(asUser.end(),
            { "/usr/bin/gnome-session", "--builtin", "--session=displaytest-idle", "--disable-acceleration-check",
                "--autostart=" + WriteSession(shell) });
    else
        asUser.insert(asUser.end(), shell.begin(), shell.end());
    for (const std::string& folder : { std::string("/config"), std::string("/data") }) {
        if (!fs::exists(runtimeDir_.Path() + folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(runtimeDir_.Path() + folder))
            GiveToTestUser(entry.path());
        GiveToTestUser(runtimeDir_.Path() + folder);
    }

    ChildSetup child;
    child.command = { "/usr/bin/unshare", "--mount", "--net", "--pid", "--fork", "--kill-child", "--mount-proc",
        "--propagation", "private" };
    if (!RunAsRoot())
        child.command.push_back("--map-root-user");
    for (const std::string& part : { std::string("--"), std::string("/bin/sh"), std::string("-c"),
             std::string(launcher), std::string("gnome-launcher") })
        child.command.push_back(part);
    const std::vector<std::string> user = AsTestUser(asUser);
    child.command.insert(child.command.end(), user.begin(), user.end());
    child.environment = { "HOME=" + runtimeDir_.Path(), "XDG_RUNTIME_DIR=" + runtimeDir_.Path(),
        "XDG_CONFIG_HOME=" + runtimeDir_.Path() + "/config", "XDG_DATA_HOME=" + runtimeDir_.Path() + "/data",
        "PATH=/usr/bin:/bin", "GSETTINGS_BACKEND=keyfile", "DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + runtimeDir_.Path() + "/system-bus" };
    // gnome-session's session-management socket is /tmp/.ICE-unix/PID, by its PID in the
    // namespace: in the machine's /tmp it would meet (and leave) the socket of another run's
    // session, which another user cannot take over.
    if (setup.xwayland || setup.idleDelaySeconds > 0) {
        child.environment.push_back("PRIVATE_TMP=1");
        child.environment.push_back("PROGRAM_FOLDER=" + fs::absolute(ProgramUnderTest::Path()).parent_path().string());
    }
    child.stdout_fd = log_.Fd();
    child.stderr_fd = log_.Fd();
    process_ = std::make_unique<ChildProcess>(child);

    const auto ended = [&] { return process_->Poll().has_value(); };
    testing::AssertionResult step = testing::AssertionFailure();
    const auto fail = [&](const std::string& what) {
        std::ostringstream text;
        text << "GNOME Shell " << what;
        if (const auto status = process_->Poll())
            text << " (it ended with " << *status << ")";
        text << ": " << step.message() << "; its log: " << Log();
        throw std::runtime_error(text.str());
    };
    // Main.layoutManager._startingUp stays true until the opening animation has ended.
    if (!WaitUntil(
            [&] {
                return ended()
                    || ((step = Eval("Main.layoutManager._startingUp")) && step.message() == std::string("false"));
            },
            startPatience)
        || ended())
        fail("did not finish starting");
    if (!(step = Eval("Main.overview.hide(); true")))
        fail("did not hide its overview");
    if (!WaitUntil([&] {
            return ended() || ((step = Eval("Main.overview.visible")) && step.message() == std::string("false"));
        })
        || ended())
        fail("kept its overview");
    // Devices made now are known to the seat before any program connects.
    if (!(step = Eval("const seat = imports.gi.Clutter.get_default_backend().get_default_seat();"
                      "globalThis.testKeyboard = globalThis.testKeyboard || "
                      "seat.create_virtual_device(imports.gi.Clutter.InputDeviceType.KEYBOARD_DEVICE);"
                      "globalThis.testPointer = globalThis.testPointer || "
                      "seat.create_virtual_device(imports.gi.Clutter.InputDeviceType.POINTER_DEVICE);"
                      "globalThis.testTouch = globalThis.testTouch || "
                      "seat.create_virtual_device(imports.gi.Clutter.InputDeviceType.TOUCHSCREEN_DEVICE);"
                      "true")))
        fail("made no virtual devices");
}

std::string GnomeShell::WriteSession(const std::vector<std::string>& shell)
{
    // The session's components are found as desktop entries; its autostart folder is left empty,
    // so that none of the machine's autostarted programs joins it.
    const std::string sessions = runtimeDir_.Path() + "/config/gnome-session/sessions";
    const std::string applications = runtimeDir_.Path() + "/data/applications";
    const std::string autostart = runtimeDir_.Path() + "/data/autostart";
    for (const std::string& folder : { sessions, applications, autostart })
        fs::create_directories(folder);
    WriteFile(sessions + "/displaytest-idle.session",
        "[GNOME "
        "Session]\nName=Idle\nRequiredComponents=org.displaytest.TestShell;org.displaytest.TestScreenSaverProxy;\n");
    std::string command;
    for (const std::string& word : shell)
        command += (command.empty() ? "" : " ") + word;
    const auto component = [&](const std::string& id, const std::string& exec, const std::string& phase) {
        WriteFile(applications + "/" + id + ".desktop",
            "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\nX-GNOME-Autostart-Phase=" + phase
                + "\nX-GNOME-AutoRestart=false\nX-GNOME-Autostart-Notify=true\n");
    };
    component("org.displaytest.TestShell", command, "DisplayServer");
    component("org.displaytest.TestScreenSaverProxy", "/usr/libexec/gsd-screensaver-proxy", "Initialization");
    return autostart;
}

GnomeShell::~GnomeShell()
{
    // Killed at once: unshare keeps a SIGTERM from ending it while its child runs, and gnome-session
    // would take one for a log-out with dialogs to wait for. unshare's end kills the namespace's
    // first process (--kill-child), and so everything in it.
    process_->Stop(SIGKILL);
}

std::vector<std::string> GnomeShell::SessionEnvironment() const
{
    std::vector<std::string> environment = EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
        "WAYLAND_DEBUG", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER", "DBUS_SESSION_BUS_ADDRESS" });
    environment.push_back("XDG_RUNTIME_DIR=" + runtimeDir_.Path());
    environment.push_back("WAYLAND_DISPLAY=" + socketName_);
    return environment;
}

std::vector<std::string> GnomeShell::XwaylandEnvironment()
{
    // Mutter puts both in its own environment as it starts its Xwayland.
    testing::AssertionResult named = testing::AssertionFailure();
    std::string said;
    if (!WaitUntil([&] {
            named = Eval("const GLib = imports.gi.GLib; "
                         "[GLib.getenv('DISPLAY') || '', GLib.getenv('XAUTHORITY') || ''].join(' ')");
            said = named ? std::string(named.message()) : std::string();
            std::erase(said, '"');
            return said.size() > 2 && said.front() == ':' && said.back() != ' ';
        }))
        throw std::runtime_error(
            "GNOME Shell named no Xwayland: " + std::string(named.message()) + "; its log: " + Log());
    std::vector<std::string> environment = SessionEnvironment();
    std::erase_if(environment, [](const std::string& entry) {
        return entry.rfind("WAYLAND_DISPLAY=", 0) == 0 || entry.rfind("XAUTHORITY=", 0) == 0;
    });
    const std::size_t space = said.find(' ');
    environment.push_back("DISPLAY=" + said.substr(0, space));
    environment.push_back("XAUTHORITY=" + said.substr(space + 1));
    return environment;
}

std::vector<std::string> GnomeShell::X11Launcher() const
{
    // The namespace's first process is the one unshare forked.
    std::ifstream children(
        "/proc/" + std::to_string(process_->Pid()) + "/task/" + std::to_string(process_->Pid()) + "/children");
    std::string first;
    if (!(children >> first))
        throw std::runtime_error("GNOME Shell's namespace has no process");
    std::vector<std::string> launcher { "/usr/bin/nsenter", "--target", first, "--mount", "--net" };
    if (!RunAsRoot())
        launcher.insert(launcher.end(), { "--user", "--preserve-credentials" });
    const std::vector<std::string> user = AsTestUser({});
    launcher.insert(launcher.end(), user.begin(), user.end());
    return launcher;
}

testing::AssertionResult GnomeShell::Call(const std::vector<std::string>& arguments)
{
    CaptureFile printed("gdbus-output");
    CaptureFile complaint("gdbus-errors");
    ChildSetup setup;
    setup.command = { "/usr/bin/gdbus", "call", "--session", "--timeout", std::to_string(callTimeout.count()) };
    setup.command.insert(setup.command.end(), arguments.begin(), arguments.end());
    setup.command = AsTestUser(setup.command);
    setup.environment = { "HOME=" + runtimeDir_.Path(), "DBUS_SESSION_BUS_ADDRESS=" + busAddress_ };
    setup.stdout_fd = printed.Fd();
    setup.stderr_fd = complaint.Fd();
    ChildProcess call(setup);
    const auto status = call.WaitForExit();
    if (status != ExitStatus::Code(0)) {
        testing::AssertionResult failure = testing::AssertionFailure() << "gdbus " << arguments.back() << " ";
        if (status)
            failure << "ended with " << *status;
        else
            failure << "had no answer";
        return failure << ": " << complaint.Contents();
    }
    return testing::AssertionSuccess() << printed.Contents();
}

testing::AssertionResult GnomeShell::Eval(const std::string& script)
{
    testing::AssertionResult called = testing::AssertionFailure();
    const Deadline deadline { callPatience };
    do {
        called = Call({ "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell", "--method",
            "org.gnome.Shell.Eval", script });
    } while (!called && !deadline.Passed() && !process_->Poll());
    if (!called)
        return called;
    const std::string printed = called.message();
    if (printed.rfind("(true, ", 0) != 0)
        return testing::AssertionFailure() << "the shell's script failed: " << printed;
    return testing::AssertionSuccess() << EvalResult(printed);
}

ScreenImage GnomeShell::Capture()
{
    const std::string png = runtimeDir_.Path() + "/screenshot.png";
    const std::string raw = runtimeDir_.Path() + "/screenshot.raw";
    testing::AssertionResult taken = testing::AssertionFailure();
    const Deadline deadline { callPatience };
    do {
        taken = Call({ "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell/Screenshot", "--method",
            "org.gnome.Shell.Screenshot.Screenshot", "false", "false", png });
    } while (!taken && !deadline.Passed());
    if (!taken)
        throw std::runtime_error("no screenshot from GNOME Shell: " + std::string(taken.message()));
    // The shell's own image loader turns its PNG into plain rows of RGBA bytes.
    testing::AssertionResult converted = Eval("const image = imports.gi.GdkPixbuf.Pixbuf.new_from_file('" + png
        + "'); imports.gi.GLib.file_set_contents('" + raw
        + "', image.get_pixels());"
          "[image.get_width(), image.get_height(), image.get_rowstride(), image.get_n_channels()].join(' ')");
    if (!converted)
        throw std::runtime_error("the screenshot could not be read: " + std::string(converted.message()));
    std::string shape = converted.message();
    std::erase(shape, '"');
    std::istringstream numbers(shape);
    ScreenSize size;
    std::size_t stride = 0;
    std::size_t channels = 0;
    numbers >> size.width >> size.height >> stride >> channels;
    std::ifstream file(raw, std::ios::binary);
    const std::string bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    if (!numbers || size.width <= 0 || size.height <= 0 || channels < 3
        || bytes.size() < stride * static_cast<std::size_t>(size.height - 1) + channels * size.width)
        throw std::runtime_error("the screenshot is no image: " + shape);
    ScreenImage screen(size, black);
    for (int y = 0; y < size.height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(bytes.data()) + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < size.width; ++x) {
            const unsigned char* pixel = row + channels * static_cast<std::size_t>(x);
            screen.Set(x, y, (Rgb { pixel[0] } << 16) | (Rgb { pixel[1] } << 8) | pixel[2]);
        }
    }
    return screen;
}

testing::AssertionResult GnomeShell::Input(const std::string& script)
{
    // Numbered, so that a call made again after a lost answer does not input twice.
    const std::string number = std::to_string(++inputs_);
    return Eval("if ((globalThis.testInputs || 0) < " + number
        + ") { const Clutter = imports.gi.Clutter; const now = imports.gi.GLib.get_monotonic_time(); " + script
        + " globalThis.testInputs = " + number + "; } true");
}

testing::AssertionResult GnomeShell::Tap(const std::string& keyName)
{
    return Input("testKeyboard.notify_keyval(now, Clutter.KEY_" + keyName
        + ", Clutter.KeyState.PRESSED); testKeyboard.notify_keyval(now + 1, Clutter.KEY_" + keyName
        + ", Clutter.KeyState.RELEASED);");
}

testing::AssertionResult GnomeShell::Flood(const std::string& keyName, long times)
{
    return Input("for (let i = 0; i < " + std::to_string(times)
        + "; ++i) { testKeyboard.notify_keyval(now + 2 * i, Clutter.KEY_" + keyName
        + ", Clutter.KeyState.PRESSED); testKeyboard.notify_keyval(now + 2 * i + 1, Clutter.KEY_" + keyName
        + ", Clutter.KeyState.RELEASED); }");
}

testing::AssertionResult GnomeShell::PointAt(int x, int y)
{
    return Input("testPointer.notify_absolute_motion(now, " + std::to_string(x) + ", " + std::to_string(y) + ");");
}

testing::AssertionResult GnomeShell::Click(int button)
{
    const std::string b = std::to_string(button);
    return Input("testPointer.notify_button(now, " + b
        + ", Clutter.ButtonState.PRESSED); testPointer.notify_button(now + 1, " + b
        + ", Clutter.ButtonState.RELEASED);");
}

testing::AssertionResult GnomeShell::TouchDown(int slot, double x, double y)
{
    return Input("testTouch.notify_touch_down(now, " + std::to_string(slot) + ", " + std::to_string(x) + ", "
        + std::to_string(y) + ");");
}

testing::AssertionResult GnomeShell::TouchMotion(int slot, double x, double y)
{
    return Input("testTouch.notify_touch_motion(now, " + std::to_string(slot) + ", " + std::to_string(x) + ", "
        + std::to_string(y) + ");");
}

testing::AssertionResult GnomeShell::TouchUp(int slot)
{
    return Input("testTouch.notify_touch_up(now, " + std::to_string(slot) + ");");
}

testing::AssertionResult GnomeShell::UseMonitor(const GnomeMonitor& monitor)
{
    // A configuration is applied against the serial of the state it was made from: where an
    // answer was lost, the next try starts from the state again.
    testing::AssertionResult applied = testing::AssertionFailure();
    double scale = 0;
    ScreenSize device;
    const Deadline deadline { patience };
    do
        applied = ApplyMonitor(monitor, scale, device);
    while (!applied && !deadline.Passed());
    if (!applied)
        return applied;
    return WaitForStage(device, scale);
}

testing::AssertionResult GnomeShell::ApplyMonitor(const GnomeMonitor& monitor, double& scale, ScreenSize& device)
{
    testing::AssertionResult state = Call({ "--dest", "org.gnome.Mutter.DisplayConfig", "--object-path",
        "/org/gnome/Mutter/DisplayConfig", "--method", "org.gnome.Mutter.DisplayConfig.GetCurrentState" });
    if (!state)
        return state;
    const std::string text = state.message();
    static const std::regex serialPattern(R"(^\(uint32 (\d+),)");
    std::smatch m;
    if (!std::regex_search(text, m, serialPattern))
        return testing::AssertionFailure() << "no serial in the display state: " << text;
    const std::string serial = m[1];
    // Each monitor: its connector, then its one mode with the scales mutter offers for it.
    static const std::regex monitorPattern(
        R"(\(\('(Meta-\d+)', [^)]*\), \[\('([^']+)', (\d+), (\d+), [\d.]+, [\d.]+, \[([\d., ]+)\])");
    std::vector<std::smatch> monitors;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), monitorPattern); it != std::sregex_iterator(); ++it)
        monitors.push_back(*it);
    if (monitor.index >= monitors.size())
        return testing::AssertionFailure() << "no monitor " << monitor.index << " in the display state: " << text;
    const std::smatch& chosen = monitors[monitor.index];
    device = { std::stoi(chosen[3]), std::stoi(chosen[4]) };
    scale = 0;
    std::istringstream scales(std::regex_replace(chosen[5].str(), std::regex(","), " "));
    for (double offered; scales >> offered;) {
        if (scale == 0 || std::abs(offered - monitor.scale) < std::abs(scale - monitor.scale))
            scale = offered;
    }
    if (std::abs(scale - monitor.scale) > 0.01)
        return testing::AssertionFailure()
            << "mutter offers no scale near " << monitor.scale << " for " << chosen[1] << ": " << chosen[5];
    std::ostringstream config;
    config.precision(17);
    config << "[(0, 0, " << scale << ", uint32 0, true, [('" << chosen[1] << "', '" << chosen[2] << "', @a{sv} {})])]";
    // Method 1 applies the configuration for the session without asking the user to keep it.
    return Call({ "--dest", "org.gnome.Mutter.DisplayConfig", "--object-path", "/org/gnome/Mutter/DisplayConfig",
        "--method", "org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig", serial, "1", config.str(), "@a{sv} {}" });
}

testing::AssertionResult GnomeShell::WaitForStage(ScreenSize device, double scale)
{
    // A screenshot asked for while the stage's views are remade can go unanswered: first the
    // shell's own word that it has one monitor at that scale, and a stage that size.
    std::ostringstream settled;
    settled << "const display = global.display; display.get_n_monitors() == 1"
               " && Math.abs(display.get_monitor_scale(0) - "
            << scale
            << ") < 0.001 && display.get_monitor_geometry(0).width == global.stage.width"
               " && display.get_monitor_geometry(0).height == global.stage.height";
    testing::AssertionResult monitors = testing::AssertionFailure();
    if (!WaitUntil([&] { return (monitors = Eval(settled.str())) && monitors.message() == std::string("true"); }))
        return testing::AssertionFailure()
            << "the shell did not take the monitor at scale " << scale << ": " << monitors.message();
    ScreenSize seen;
    if (!WaitUntil([&] { return (seen = Capture().Size()) == device; }))
        return testing::AssertionFailure() << "the stage is " << Describe(seen) << " where " << Describe(device)
                                           << " was configured; the shell's log: " << Log();
    return testing::AssertionSuccess();
}

} // namespace wayland_test
