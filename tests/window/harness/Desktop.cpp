#include "harness/Desktop.h"

#include "harness/DesktopTools.h"
#include "harness/SessionProcesses.h"
#include "harness/XClient.h"
#include "harness/XProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace window_test {

namespace {

// The managers that load a desktop's worth of services take longer than a bare server to come
// up, most of all on a loaded machine; this only ends a hang.
constexpr milliseconds desktopPatience { 90'000 };

// i3 asks for a configuration with its wizard when it finds none, and its default one runs a
// status line with the time in seconds: this one has a bar of the workspaces alone.
constexpr const char* i3Configuration = R"(# i3 config file (v4)
font pango:monospace 8
bar {
    position top
    tray_output none
}
)";

// xfce4-panel asks how to set itself up when it has no settings, and the default panel loads
// plug-ins this machine may not have (each one a dialog): one panel along the top, with a pager.
constexpr const char* xfcePanelSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="pager"/>
  </property>
</channel>
)";

bool SelectionOwned(Display* display, const char* name)
{
    return XGetSelectionOwner(display, XInternAtom(display, name, False)) != None;
}

// A compositing manager holds _NET_WM_CM_Sn for the screen it composites.
bool CompositorRunning(Display* display)
{
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    return SelectionOwned(display, selection.c_str());
}

// The manager has taken room for a panel out of the area it gives windows (_NET_WORKAREA).
bool WorkAreaLeavesRoomForAPanel(Display* display)
{
    const auto area
        = Property32(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL, 4);
    if (!area || area->size() < 4)
        return false;
    return static_cast<long>((*area)[2]) < DisplayWidth(display, DefaultScreen(display))
        || static_cast<long>((*area)[3]) < DisplayHeight(display, DefaultScreen(display));
}

// A window manager, EWMH or not, has taken the root's map requests (SubstructureRedirect).
bool RedirectsTheRoot(Display* display)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &attributes)
        && (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

bool Named(Display* display, Window window, const char* name)
{
    XClassHint hint {};
    bool same = false;
    if (XGetClassHint(display, window, &hint)) {
        same = (hint.res_class && std::strcmp(hint.res_class, name) == 0)
            || (hint.res_name && std::strcmp(hint.res_name, name) == 0);
        XFree(hint.res_class);
        XFree(hint.res_name);
    }
    char* title = nullptr;
    if (!same && XFetchName(display, window, &title) && title) {
        same = std::strcmp(title, name) == 0;
        XFree(title);
    }
    return same;
}

// A viewable window of that class, instance or title, at the top of the tree or in a frame.
bool WindowShown(Display* display, Window parent, const char* name, int levels)
{
    const auto tree = QueryTree(display, parent);
    if (!tree)
        return false;
    for (const Window child : tree->children) {
        XWindowAttributes attributes;
        if (Named(display, child, name) && XGetWindowAttributes(display, child, &attributes)
            && attributes.map_state == IsViewable)
            return true;
        if (levels > 1 && WindowShown(display, child, name, levels - 1))
            return true;
    }
    return false;
}

// Enlightenment has drawn its wallpaper at the top-left pixel: neither the root's own background
// nor the black it fades in from as it starts again.
bool WallpaperShown(Display* display)
{
    XImage* pixel = XGetImage(display, DefaultRootWindow(display), 0, 0, 1, 1, AllPlanes, ZPixmap);
    if (!pixel)
        return false;
    const unsigned long colour = XGetPixel(pixel, 0, 0) & 0xFFFFFF;
    XDestroyImage(pixel);
    return colour != bareRootColour && colour != 0;
}

// Debian's Enlightenment comes with acpid (it recommends it), whose socket it reads the lid and
// power buttons from. Where the machine runs none, Enlightenment gets one of the session's own
// (a socket that says nothing) at acpid's place, in a mount namespace of its own, its programs'
// too: /run is a copy of the machine's, the same entries bound in, with the socket beside them.
// Mounting takes root; elsewhere it runs without one.
bool WithAcpiDaemon() { return geteuid() == 0; }
constexpr const char* acpidSocket = "runtime/acpid.socket";
constexpr const char* withAcpiDaemon = R"(home=$1; shift
[ -e /run/acpid.socket ] && exec "$@"
machine="$home/runtime/machine-run"
mkdir "$machine" && mount --rbind /run "$machine" && mount -t tmpfs -o mode=0755 tmpfs /run || exit 1
for entry in "$machine"/* "$machine"/.[!.]*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    place="/run/${entry##*/}"
    [ -e "$place" ] && continue # mount's own /run/mount, made anew
    if [ -L "$entry" ]; then cp -P "$entry" "$place"
    elif [ -d "$entry" ]; then mkdir "$place" && mount --rbind "$entry" "$place"
    else : > "$place" && mount --bind "$entry" "$place"
    fi || exit 1
done
: > /run/acpid.socket && mount --bind "$home/runtime/acpid.socket" /run/acpid.socket || exit 1
exec "$@"
)";

// A Unix socket listening at path, that takes connections and never answers.
int ListenAt(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        throw std::runtime_error("cannot make a socket at " + path);
    path.copy(address.sun_path, path.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        close(fd);
        throw std::runtime_error("cannot listen at " + path);
    }
    return fd;
}

struct Recipe {
    std::vector<std::vector<std::string>> commands; // started in this order
    int compositor = -1;                            // which of them composites, or -1
    bool sessionBus = false;
    std::function<bool(Display*)> whole; // once the desktop is up as a user would see it
};

} // namespace

// A private home folder, with its XDG folders and its runtime folder (mode 0700), removed at
// the end.
class Desktop::Home {
public:
    Home()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "displaytest-desktop-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a home folder for the desktop");
        path_ = pattern;
        for (const char* folder : { ".config", ".cache", ".local/share", "runtime" })
            std::filesystem::create_directories(path_ / folder);
        chmod((path_ / "runtime").c_str(), 0700);
    }
    ~Home() { Remove(); }
    void Remove() const
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    [[nodiscard]] std::string Path(const std::string& relative = {}) const { return (path_ / relative).string(); }

    void Write(const std::string& relative, const char* text) const
    {
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

private:
    std::filesystem::path path_;
};

std::string Describe(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::Openbox:
        return "Openbox";
    case DesktopKind::PicomBesideOpenbox:
        return "PicomBesideOpenbox";
    case DesktopKind::PicomUnredirectingBesideOpenbox:
        return "PicomUnredirectingBesideOpenbox";
    case DesktopKind::Mutter:
        return "Mutter";
    case DesktopKind::KWin:
        return "KWin";
    case DesktopKind::Xfce:
        return "Xfce";
    case DesktopKind::XfceWithoutCompositor:
        return "XfceWithoutCompositor";
    case DesktopKind::I3:
        return "I3";
    case DesktopKind::Awesome:
        return "Awesome";
    case DesktopKind::Fluxbox:
        return "Fluxbox";
    case DesktopKind::IceWM:
        return "IceWM";
    case DesktopKind::Marco:
        return "Marco";
    case DesktopKind::Metacity:
        return "Metacity";
    case DesktopKind::Compiz:
        return "Compiz";
    case DesktopKind::Budgie:
        return "Budgie";
    case DesktopKind::Enlightenment:
        return "Enlightenment";
    case DesktopKind::Muffin:
        return "Muffin";
    case DesktopKind::XMonad:
        return "XMonad";
    case DesktopKind::XfwmWithTint2:
        return "XfwmWithTint2";
    case DesktopKind::KWinWithTint2:
        return "KWinWithTint2";
    case DesktopKind::OpenboxWithTint2:
        return "OpenboxWithTint2";
    }
    return "?";
}

namespace {

Recipe RecipeFor(DesktopKind kind, const std::string& home)
{
    const auto announced = [](Display* display) { return WindowManagerAnnounced(display); };
    const auto composited = [=](Display* display) { return announced(display) && CompositorRunning(display); };
    const auto withTint2 = [=](Display* display) {
        return announced(display) && WindowShown(display, DefaultRootWindow(display), "tint2", 3);
    };
    switch (kind) {
    case DesktopKind::Openbox:
        return { { { "/usr/bin/openbox" } }, -1, false, announced };
    case DesktopKind::PicomBesideOpenbox:
        return { { { "/usr/bin/openbox" }, { "/usr/bin/picom" } }, 1, false,
            [=](Display* display) { return announced(display) && CompositorRunning(display); } };
    case DesktopKind::PicomUnredirectingBesideOpenbox:
        return { { { "/usr/bin/openbox" }, { "/usr/bin/picom", "--unredir-if-possible" } }, 1, false,
            [=](Display* display) { return announced(display) && CompositorRunning(display); } };
    case DesktopKind::Mutter:
        return { { { "/usr/bin/mutter", "--x11", "--replace" } }, 0, true,
            [=](Display* display) { return announced(display) && CompositorRunning(display); } };
    case DesktopKind::KWin:
        return { { { "/usr/bin/kwin_x11", "--replace" } }, 0, true,
            [=](Display* display) { return announced(display) && CompositorRunning(display); } };
    case DesktopKind::Xfce:
        return { { { "/usr/bin/xfwm4", "--compositor=on" }, { "/usr/bin/xfce4-panel" } }, 0, true,
            [=](Display* display) {
                return announced(display) && CompositorRunning(display) && WorkAreaLeavesRoomForAPanel(display);
            } };
    case DesktopKind::XfceWithoutCompositor:
        return { { { "/usr/bin/xfwm4", "--compositor=off" }, { "/usr/bin/xfce4-panel" } }, -1, true,
            [=](Display* display) { return announced(display) && WorkAreaLeavesRoomForAPanel(display); } };
    case DesktopKind::I3:
        return { { { "/usr/bin/i3", "-c", home + "/i3.config" } }, -1, false, [=](Display* display) {
                    return announced(display) && WindowShown(display, DefaultRootWindow(display), "i3bar", 3);
                } };
    case DesktopKind::Awesome:
        return { { { "/usr/bin/awesome" } }, -1, false, [=](Display* display) {
                    return announced(display) && WindowShown(display, DefaultRootWindow(display), "Awesome drawin", 1);
                } };
    case DesktopKind::Fluxbox:
        return { { { "/usr/bin/fluxbox" } }, -1, false,
            [=](Display* display) { return announced(display) && WorkAreaLeavesRoomForAPanel(display); } };
    case DesktopKind::IceWM:
        return { { { "/usr/bin/icewm" } }, -1, false, [=](Display* display) {
                    return announced(display) && WindowShown(display, DefaultRootWindow(display), "TaskBar", 3);
                } };
    case DesktopKind::Marco:
        return { { { "/usr/bin/marco", "--replace" } }, 0, true, composited };
    case DesktopKind::Metacity:
        return { { { "/usr/bin/metacity", "--replace", "--composite" } }, 0, true, composited };
    case DesktopKind::Compiz:
        return { { { "/usr/bin/compiz", "--replace" } }, 0, false, composited };
    case DesktopKind::Budgie:
        return { { { "/usr/bin/budgie-wm", "--replace" } }, 0, true, composited };
    case DesktopKind::Enlightenment: {
        // enlightenment itself rather than its launcher, which would be the process stopped.
        std::vector<std::string> command { "/usr/bin/enlightenment" };
        if (!WithAcpiDaemon())
            // On an ACPI machine without acpid it shows a dialog that says so, 5 s after its start:
            // once that has taken the focus, no case has it taken away.
            return { { command }, 0, true, [=](Display* display) {
                        return composited(display) && WindowShown(display, DefaultRootWindow(display), "E", 3)
                            && WallpaperShown(display);
                    } };
        command.insert(command.begin(),
            { "/usr/bin/unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c", withAcpiDaemon,
                "with-acpid", home });
        return { { command }, 0, true,
            [=](Display* display) { return composited(display) && WallpaperShown(display); } };
    }
    case DesktopKind::Muffin:
        return { { { "/usr/bin/muffin", "--replace" } }, 0, true, composited };
    case DesktopKind::XMonad:
        return { { { "/usr/bin/xmonad" } }, -1, false, RedirectsTheRoot };
    case DesktopKind::XfwmWithTint2:
        return { { { "/usr/bin/xfwm4", "--compositor=off" }, { "/usr/bin/tint2" } }, -1, true, withTint2 };
    case DesktopKind::KWinWithTint2:
        return { { { "/usr/bin/kwin_x11", "--replace" }, { "/usr/bin/tint2" } }, 0, true,
            [=](Display* display) { return withTint2(display) && CompositorRunning(display); } };
    case DesktopKind::OpenboxWithTint2:
        return { { { "/usr/bin/openbox" }, { "/usr/bin/tint2" } }, -1, false, withTint2 };
    }
    throw std::logic_error("no recipe for that desktop");
}

} // namespace

bool Composites(DesktopKind kind) { return RecipeFor(kind, {}).compositor >= 0; }

bool LetsAWindowBypassIt(DesktopKind kind)
{
    switch (kind) {
    case DesktopKind::PicomBesideOpenbox:
    case DesktopKind::Marco:
    case DesktopKind::Metacity:
    case DesktopKind::Compiz:
        return false;
    default:
        return Composites(kind);
    }
}

Desktop::Desktop(DesktopKind kind, const std::string& display)
    : kind_(kind)
    , display_(display)
    , home_(std::make_unique<Home>())
{
    // The daemons its programs start stay where Stop finds them.
    KeepOrphansOfDescendants();
    try {
        Bring();
    } catch (...) {
        Stop();
        throw;
    }
}

void Desktop::Bring()
{
    home_->Write("i3.config", i3Configuration);
    home_->Write(".config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml", xfcePanelSettings);
    const DesktopKind kind = kind_;
    const std::string& display = display_;
    const Recipe recipe = RecipeFor(kind, home_->Path());

    environment_ = EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
        "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XDG_CURRENT_DESKTOP",
        "XDG_SESSION_TYPE", "DESKTOP_SESSION" });
    environment_.insert(environment_.end(),
        { "DISPLAY=" + display, "HOME=" + home_->Path(), "XDG_CONFIG_HOME=" + home_->Path(".config"),
            "XDG_CACHE_HOME=" + home_->Path(".cache"), "XDG_DATA_HOME=" + home_->Path(".local/share"),
            "XDG_RUNTIME_DIR=" + home_->Path("runtime"), "XDG_SESSION_TYPE=x11" });
    if (kind == DesktopKind::Enlightenment) {
        // The standard profile skips the first-start wizard. Enlightenment starts as it starts again
        // in a running session (after a change of its modules, or its Restart): its splash, which
        // covers the screen for 3.3 s after every log-in, is left out, and it fades in from black.
        environment_.insert(
            environment_.end(), { "E_START=enlightenment_start", "E_CONF_PROFILE=standard", "E_RESTART=1" });
        if (WithAcpiDaemon())
            acpid_ = ListenAt(home_->Path(acpidSocket));
    }
    // Mutter and its kin add these to their own environment as they start (budgie-wm in its main,
    // libmutter as it opens its GDK display), while threads of theirs already run and read the
    // environment: adding a name moves the environment's array, and a thread still reading the old
    // one dies (budgie-wm, now and then under load, in a thread-pool thread, before it printed a
    // word). Present from the start, each is only given its value again, in place; libmutter takes
    // GDK_GL and NO_AT_BRIDGE away again itself once its display is open, as it would anyway.
    if (kind == DesktopKind::Mutter || kind == DesktopKind::Budgie || kind == DesktopKind::Muffin)
        environment_.insert(environment_.end(), { "GDK_GL=disable", "NO_AT_BRIDGE=1" });
    if (kind == DesktopKind::Budgie)
        environment_.push_back("NO_GAIL=1");

    if (recipe.sessionBus) {
        bus_ = std::make_unique<PrivateSessionBus>(home_->Path("runtime/bus"), environment_);
        environment_.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_->Address());
    }

    for (const auto& command : recipe.commands)
        Start(command);
    compositor_ = recipe.compositor;

    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        throw std::runtime_error("cannot connect to " + display + " to wait for the desktop");
    const auto ended = [&] {
        for (auto& program : programs_)
            if (program->Poll())
                return true;
        return false;
    };
    const bool whole = WaitUntil([&] { return recipe.whole(connection) || ended(); }, desktopPatience) && !ended()
        && recipe.whole(connection);
    XCloseDisplay(connection);
    if (!whole) {
        std::ostringstream what;
        what << Describe(kind) << " did not come up whole";
        for (std::size_t i = 0; i < programs_.size(); ++i)
            if (const auto status = programs_[i]->Poll())
                what << "; " << recipe.commands[i].front() << " ended (" << *status << ")";
        throw std::runtime_error(what.str() + "; it printed:\n" + Log());
    }
}

void Desktop::Start(const std::vector<std::string>& command)
{
    ChildSetup setup;
    setup.command = command;
    setup.environment = environment_;
    setup.stdout_fd = setup.stderr_fd = log_.Fd();
    programs_.push_back(std::make_unique<ChildProcess>(setup));
}

Desktop::~Desktop() { Stop(); }

std::string Desktop::Stop()
{
    if (stopped_)
        return {};
    stopped_ = true;
    SessionMarks marks { {}, "HOME=" + home_->Path() };
    for (auto program = programs_.rbegin(); program != programs_.rend(); ++program) {
        marks.groups.push_back((*program)->Pid()); // each leads a group of its own
        kill((*program)->Pid(), SIGCONT);          // in case a test left it stopped
        (*program)->Stop(SIGTERM);
    }
    bus_.reset();
    std::string left = EndSessionProcesses(marks);
    if (acpid_ >= 0)
        close(acpid_);
    acpid_ = -1;
    home_->Remove();
    // One that had left this process's descendants would still be somewhere, and one that had
    // written into the home after the end would show there.
    if (const std::string elsewhere = ProcessesStartedWith(marks.inherited); !elsewhere.empty())
        left += (left.empty() ? "" : ", ") + elsewhere;
    if (std::filesystem::exists(home_->Path()))
        left += (left.empty() ? "" : ", ") + ("its home folder " + home_->Path());
    return left;
}

std::string Desktop::Log() const { return log_.Contents() + (bus_ ? bus_->Log() : std::string()); }

std::optional<pid_t> Desktop::CompositorPid() const
{
    if (compositor_ < 0)
        return std::nullopt;
    return programs_.at(static_cast<std::size_t>(compositor_))->Pid();
}

Suspended::Suspended(pid_t pid)
    : pid_(pid)
{
    if (kill(pid_, SIGSTOP) != 0)
        throw std::runtime_error("cannot stop process " + std::to_string(pid_));
    // The signal is delivered on the way back from the kernel in that process: wait until the
    // kernel says it is stopped (state T in /proc/PID/stat).
    const auto stopped = [this] {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto end = line.rfind(')');
        return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'T';
    };
    if (!WaitUntil(stopped))
        throw std::runtime_error("process " + std::to_string(pid_) + " did not stop");
}

Suspended::~Suspended() { kill(pid_, SIGCONT); }

} // namespace window_test
