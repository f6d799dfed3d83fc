// GNOME's own idle decision while the program runs: a headless GNOME Shell under gnome-session
// (the built-in manager, with the shell and GNOME's screen saver proxy as its components), whose
// session goes idle after 2 s with no input. The control first: with no program, the session goes
// idle after an input. With the program's red screen up, gnome-session holds two idle inhibits of
// the program's (its own call, and the screen saver's through the proxy), and the session stays
// active through three idle delays after an input; once the program is killed with SIGKILL, both
// inhibits go and the session goes idle again. GNOME's blanking and its screen shield follow this
// decision; a headless shell with no display manager makes no shield of its own to look at.

#include "harness/GnomeShell.h"
#include "harness/ProgramUnderTest.h"
#include "harness/TestUser.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

using namespace wayland_test;
using namespace window_test;

namespace {

constexpr unsigned idleDelaySeconds = 2;
constexpr ScreenSize monitor { 640, 480 };
// Long enough for the idle delay and the shell's answers on a loaded machine.
constexpr milliseconds idlePatience { 30'000 };

// gnome-session's presence: 0 available, 3 idle.
enum class Presence { Available = 0, Idle = 3, Unknown = -1 };

class GnomeSession {
public:
    explicit GnomeSession(GnomeShell& shell)
        : shell_(shell)
    {
    }

    Presence Status()
    {
        const auto answer
            = shell_.Call({ "--dest", "org.gnome.SessionManager", "--object-path", "/org/gnome/SessionManager/Presence",
                "--method", "org.freedesktop.DBus.Properties.Get", "org.gnome.SessionManager.Presence", "status" });
        std::smatch m;
        const std::string text = answer.message();
        if (!answer || !std::regex_search(text, m, std::regex(R"(uint32 (\d+))")))
            return Presence::Unknown;
        return static_cast<Presence>(std::stoi(m[1]));
    }

    // Whether gnome-session holds the session from going idle (its flag 8), by its own answer.
    bool IdleInhibited()
    {
        const auto answer = shell_.Call({ "--dest", "org.gnome.SessionManager", "--object-path",
            "/org/gnome/SessionManager", "--method", "org.gnome.SessionManager.IsInhibited", "8" });
        return answer && std::string(answer.message()).find("true") != std::string::npos;
    }

    // The inhibitors gnome-session lists for this application, with their flags.
    std::vector<std::string> InhibitorsOf(const std::string& appId)
    {
        std::vector<std::string> found;
        const auto list = shell_.Call({ "--dest", "org.gnome.SessionManager", "--object-path",
            "/org/gnome/SessionManager", "--method", "org.gnome.SessionManager.GetInhibitors" });
        const std::string text = list.message();
        const std::regex path(R"(/org/gnome/SessionManager/Inhibitor\d+)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
            const auto ask = [&](const char* method) {
                return std::string(shell_
                                       .Call({ "--dest", "org.gnome.SessionManager", "--object-path", it->str(),
                                           "--method", std::string("org.gnome.SessionManager.Inhibitor.") + method })
                                       .message());
            };
            if (ask("GetAppId").find("'" + appId + "'") != std::string::npos)
                found.push_back(ask("GetFlags"));
        }
        return found;
    }

    // An input, as a user's: the pointer moved (over the program's window it does nothing).
    testing::AssertionResult Stir()
    {
        moves_ = (moves_ + 1) % 2;
        return shell_.PointAt(100 + 200 * moves_, 100);
    }

    // After an input the session is available; passes once it is idle again.
    testing::AssertionResult GoesIdleAfterInput()
    {
        if (auto moved = Stir(); !moved)
            return moved;
        if (!WaitUntil([&] { return Status() == Presence::Available; }, idlePatience))
            return testing::AssertionFailure() << "the session never became available after an input";
        if (!WaitUntil([&] { return Status() == Presence::Idle; }, idlePatience))
            return testing::AssertionFailure() << "the session never went idle";
        return testing::AssertionSuccess();
    }

private:
    GnomeShell& shell_;
    int moves_ = 0;
};

} // namespace

TEST(GnomeSessionIdle, StaysActiveWhileTheProgramRunsAndGoesIdleAgainOnceItIsKilled)
{
    GnomeShell shell({ .monitors = { monitor }, .idleDelaySeconds = idleDelaySeconds });
    GnomeSession session(shell);

    // The control: this session does go idle by itself.
    ASSERT_FALSE(session.IdleInhibited()) << shell.Log();
    ASSERT_TRUE(session.GoesIdleAfterInput()) << shell.Log();

    // Inside the session's namespaces, as its own processes are: where the tests are not root, its
    // bus runs in a user namespace, whose daemon takes a client outside it for another user.
    ProgramUnderTest program(shell.X11Launcher(), shell.SessionEnvironment());
    ASSERT_TRUE(WaitUntil([&] { return program.Ended() || IsSolid(shell.Capture(), red); }, milliseconds { 30'000 }))
        << "the red screen never came: " << program.Output();
    ASSERT_TRUE(WaitUntil([&] { return program.Ended() || session.InhibitorsOf(DISPLAYTEST_APP_ID).size() == 2; }))
        << "gnome-session holds " << session.InhibitorsOf(DISPLAYTEST_APP_ID).size()
        << " inhibitors of the program's, not its own and the screen saver proxy's; " << program.Output();
    for (const std::string& flags : session.InhibitorsOf(DISPLAYTEST_APP_ID))
        EXPECT_NE(flags.find("uint32 8"), std::string::npos) << "an inhibitor that is not for idle: " << flags;
    EXPECT_TRUE(session.IdleInhibited());

    // An input makes the session available; through three idle delays it does not go idle.
    ASSERT_TRUE(session.Stir());
    ASSERT_TRUE(WaitUntil([&] { return session.Status() == Presence::Available; }, idlePatience));
    const Deadline held { std::chrono::seconds(3 * idleDelaySeconds + 1) };
    while (!held.Passed()) {
        ASSERT_EQ(session.Status(), Presence::Available) << "the session went idle while the program runs";
        ASSERT_TRUE(program.IsRunning());
        PollPause();
    }
    EXPECT_TRUE(IsSolid(shell.Capture(), red));

    // kill -9: gnome-session sees both inhibits go, and the session goes idle again.
    ASSERT_EQ(kill(program.Pid(), SIGKILL), 0);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Signal(SIGKILL)));
    EXPECT_TRUE(WaitUntil([&] { return session.InhibitorsOf(DISPLAYTEST_APP_ID).empty(); }))
        << "an inhibitor outlived the program";
    EXPECT_FALSE(session.IdleInhibited());
    EXPECT_TRUE(session.GoesIdleAfterInput());
    EXPECT_EQ(program.Stderr(), "");
}
