// The screen held on through the session bus, against a private bus and a stand-in service that
// owns the screen saver's and GNOME's session manager's names: the program on an Xvfb asks both
// for their idle holds once its first frame is up, and the service sees the holds' caller leave
// the bus however the program ends, kill -9 included. A bus that never answers, a service that
// never answers and no bus at all cost the program nothing: the red screen comes, Escape ends it
// at once with status 0, and nothing is printed.

#include "ServiceOnBus.h"
#include "harness/PrivateSessionBus.h"
#include "harness/ProgramOnScreen.h"
#include "harness/SilentServer.h"
#include "harness/TempFolder.h"

#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace window_test;
using sessionbus_test::ServiceOnBus;

namespace {

constexpr ScreenSize screenSize { 160, 120 };
constexpr const char* appId = DISPLAYTEST_APP_ID;

// A private session bus, listening on a socket in a folder of its own.
class PrivateBus {
public:
    [[nodiscard]] std::string SocketPath() const { return bus_.SocketPath(); }
    [[nodiscard]] std::string Address() const { return bus_.Address(); }
    [[nodiscard]] std::string Folder() const { return folder_.Path(); }

private:
    TempFolder folder_ { "sessionbus" };
    PrivateSessionBus bus_ { folder_.Path() + "/bus", EnvironmentWithout({ "DBUS_SESSION_BUS_ADDRESS" }) };
};

// The stand-in screen saver and session manager; with silent, it never answers.
class StandInService : public ServiceOnBus {
public:
    StandInService(const PrivateBus& bus, bool silent)
        : ServiceOnBus(silent ? std::vector<std::string> { "/usr/bin/python3", SERVICE_SCRIPT, "--silent" }
                              : std::vector<std::string> { "/usr/bin/python3", SERVICE_SCRIPT },
            { "DBUS_SESSION_BUS_ADDRESS=" + bus.Address() }, "ready")
    {
    }
};

// The program's environment: the test's own, with no bus or runtime folder but the ones given.
std::vector<std::string> ProgramEnvironment(const XvfbServer& server, const std::vector<std::string>& extra)
{
    std::vector<std::string> environment = EnvironmentWithout(
        { "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR" });
    environment.push_back("DISPLAY=" + server.DisplayName());
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

// Runs the program with this environment until its red screen is up.
struct ProgramRun {
    explicit ProgramRun(const std::vector<std::string>& extra)
        : server(screenSize)
        , client(server.DisplayName())
        , program(std::vector<std::string> {}, ProgramEnvironment(server, extra))
    {
    }
    XvfbServer server;
    XClient client;
    ProgramUnderTest program;
};

// Escape ends it at once with status 0, nothing printed: patience is well short of the 25 s for
// which a bus that never answers keeps the thread that asked it waiting.
void EndsAtOnceWithNothingPrinted(ProgramRun& run)
{
    run.client.TapKey(XK_Escape);
    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(run.program.Stderr(), "");
    EXPECT_EQ(run.program.Stdout(), "");
}

struct Ending {
    const char* name;
    std::function<void(ProgramRun&)> end;
    ExitStatus status;
    friend void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }
};

const Ending endings[] = {
    { "Escape", [](ProgramRun& run) { run.client.TapKey(XK_Escape); }, ExitStatus::Code(0) },
    { "SIGTERM", [](ProgramRun& run) { ASSERT_EQ(kill(run.program.Pid(), SIGTERM), 0); }, ExitStatus::Code(0) },
    { "SIGKILL", [](ProgramRun& run) { ASSERT_EQ(kill(run.program.Pid(), SIGKILL), 0); }, ExitStatus::Signal(SIGKILL) },
};

class HoldsEndWithTheProgram : public testing::TestWithParam<Ending> { };

INSTANTIATE_TEST_SUITE_P(Endings, HoldsEndWithTheProgram, testing::ValuesIn(endings),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

} // namespace

TEST_P(HoldsEndWithTheProgram, BothHoldsAreAskedForAndGoneOnceItEnds)
{
    PrivateBus bus;
    StandInService service(bus, false);
    ProgramRun run({ "DBUS_SESSION_BUS_ADDRESS=" + bus.Address() });
    ASSERT_TRUE(WaitForScreenOf(run.program, run.client, Solid(red)));
    ASSERT_TRUE(service.Saw("inhibit org.freedesktop.ScreenSaver :"));
    EXPECT_NE(service.Lines().find(std::string(" ") + appId + " A test screen is shown\n"), std::string::npos)
        << service.Lines();
    // GNOME's session manager: no toplevel window named, the idle flag (8).
    ASSERT_TRUE(service.Saw("inhibit org.gnome.SessionManager :"));
    EXPECT_NE(service.Lines().find(std::string(" ") + appId + " 0 A test screen is shown 8\n"), std::string::npos)
        << service.Lines();
    EXPECT_TRUE(run.program.IsRunning());
    EXPECT_EQ(service.Lines().find("gone"), std::string::npos) << "a hold went while the program runs";

    GetParam().end(run);
    EXPECT_TRUE(run.program.EndsWith(GetParam().status));
    EXPECT_TRUE(service.Saw("gone org.freedesktop.ScreenSaver :"));
    EXPECT_TRUE(service.Saw("gone org.gnome.SessionManager :"));
    EXPECT_EQ(run.program.Stderr(), "");
}

// Without DBUS_SESSION_BUS_ADDRESS, the bus socket in the user's runtime folder is the session's.
TEST(SessionBus, FoundInTheRuntimeFolderWhenNoAddressIsGiven)
{
    PrivateBus bus;
    StandInService service(bus, false);
    ProgramRun run({ "XDG_RUNTIME_DIR=" + bus.Folder() });
    ASSERT_TRUE(WaitForScreenOf(run.program, run.client, Solid(red)));
    EXPECT_TRUE(service.Saw("inhibit org.freedesktop.ScreenSaver :"));
    EXPECT_TRUE(service.Saw("inhibit org.gnome.SessionManager :"));
    EndsAtOnceWithNothingPrinted(run);
    EXPECT_TRUE(service.Saw("gone org.freedesktop.ScreenSaver :"));
}

TEST(SessionBus, AServiceThatNeverAnswersCostsNothing)
{
    PrivateBus bus;
    StandInService service(bus, true);
    ProgramRun run({ "DBUS_SESSION_BUS_ADDRESS=" + bus.Address() });
    ASSERT_TRUE(WaitForScreenOf(run.program, run.client, Solid(red)));
    ASSERT_TRUE(service.Saw("inhibit org.gnome.SessionManager :"));
    EndsAtOnceWithNothingPrinted(run);
    EXPECT_TRUE(service.Saw("gone org.gnome.SessionManager :"));
}

// A socket that takes the connection and never says a word, as a bus that hangs.
TEST(SessionBus, ABusThatNeverAnswersCostsNothing)
{
    TempFolder folder("sessionbus");
    const SilentServer bus(folder.Path() + "/bus");
    ProgramRun run({ "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus.Path() });
    ASSERT_TRUE(WaitForScreenOf(run.program, run.client, Solid(red)));
    EndsAtOnceWithNothingPrinted(run);
}

struct NoBus {
    const char* name;
    std::vector<std::string> environment;
    friend void PrintTo(const NoBus& setting, std::ostream* out) { *out << setting.name; }
};

class NoBusAtAll : public testing::TestWithParam<NoBus> { };

INSTANTIATE_TEST_SUITE_P(Settings, NoBusAtAll,
    testing::Values(NoBus { "NothingSet", {} }, NoBus { "RuntimeFolderWithoutBus", { "XDG_RUNTIME_DIR=/tmp" } },
        NoBus { "AddressOfNothing", { "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus" } },
        NoBus { "AddressMalformed", { "DBUS_SESSION_BUS_ADDRESS=no-such-transport:" } },
        NoBus { "Autolaunch", { "DBUS_SESSION_BUS_ADDRESS=autolaunch:" } }),
    [](const testing::TestParamInfo<NoBus>& info) { return std::string(info.param.name); });

TEST_P(NoBusAtAll, CostsNothing)
{
    ProgramRun run(GetParam().environment);
    ASSERT_TRUE(WaitForScreenOf(run.program, run.client, Solid(red)));
    EndsAtOnceWithNothingPrinted(run);
}

// xscreensaver's own helper, xscreensaver-systemd, which owns the screen saver's name for it and
// keeps xscreensaver from blanking while anyone holds it: it sees the program's hold come, and
// sees its holder die with SIGKILL. It needs logind on the system bus: a stand-in answers there.
// (It keeps xscreensaver off by telling it of activity every 50 s, so a test of the blanking
// itself takes minutes: not here.)
TEST(Xscreensaver, ItsHelperTakesTheHoldAndSeesItsHolderDie)
{
    PrivateBus system;
    ServiceOnBus logind(
        { "/usr/bin/python3", LOGIN_MANAGER_SCRIPT }, { "DBUS_SYSTEM_BUS_ADDRESS=" + system.Address() }, "ready");
    PrivateBus bus;
    // A display of its own, the one it tells of activity (no xscreensaver runs there).
    XvfbServer helperDisplay(screenSize);
    ServiceOnBus helper({ "/usr/libexec/xscreensaver/xscreensaver-systemd", "-verbose" },
        { "DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), "DBUS_SYSTEM_BUS_ADDRESS=" + system.Address(),
            "DISPLAY=" + helperDisplay.DisplayName() },
        "registered as \"org.freedesktop.ScreenSaver\"");
    ProgramRun run({ "DBUS_SESSION_BUS_ADDRESS=" + bus.Address() });
    ASSERT_TRUE(WaitForScreenOf(run.program, run.client, Solid(red)));
    ASSERT_TRUE(helper.Saw(std::string("inhibited by \"") + appId + "\""));
    ASSERT_EQ(kill(run.program.Pid(), SIGKILL), 0);
    EXPECT_TRUE(run.program.EndsWith(ExitStatus::Signal(SIGKILL)));
    EXPECT_TRUE(helper.Saw(std::string("for inhibiting app \"") + appId + "\" has died: uninhibiting"));
}
