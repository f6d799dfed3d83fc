// A display server that takes the connection and then never answers (a frozen compositor or X
// server) holds the program up for a bounded time only, 5 s: then it goes on to the X display
// where one is set, or ends with one line naming what it tried, status 1. The deadlines here are
// generous, for a loaded machine: what they catch is a wait that never ends.

#include "harness/DesktopTools.h"
#include "harness/ProgramOnScreen.h"
#include "harness/SilentServer.h"
#include "harness/TempFolder.h"

#include <X11/keysym.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };
// The program's bound, and as much again and more for the machine's load.
constexpr milliseconds withinTheBound { 5'000 + 25'000 };
// Two bounds in turn: the compositor's, then the X server's.
constexpr milliseconds withinTwoBounds { 10'000 + 30'000 };

// A private runtime folder with a frozen compositor's socket, "frozen", in it.
class FrozenCompositor {
public:
    [[nodiscard]] std::vector<std::string> Environment() const
    {
        return { "XDG_RUNTIME_DIR=" + folder_.Path(), "WAYLAND_DISPLAY=frozen" };
    }
    [[nodiscard]] int Accepted() const { return server_.Accepted(); }

private:
    TempFolder folder_ { "frozen" };
    SilentServer server_ { folder_.Path() + "/frozen" };
};

// The program with exactly these display settings.
std::unique_ptr<ProgramUnderTest> Start(const std::vector<std::string>& settings)
{
    std::vector<std::string> environment
        = EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER" });
    environment.insert(environment.end(), settings.begin(), settings.end());
    return std::make_unique<ProgramUnderTest>(std::vector<std::string> {}, environment);
}

const std::string frozenCompositorLine = "WAYLAND_DISPLAY=frozen: the compositor there does not answer (waited 5 s)";

std::string FrozenXLine(const std::string& display)
{
    return "the X server at DISPLAY=" + display + " does not answer (waited 5 s)";
}

} // namespace

TEST(UnansweringDisplayTest, AFrozenCompositorAloneIsOneLine)
{
    const FrozenCompositor compositor;
    const auto program = Start(compositor.Environment());
    EXPECT_TRUE(program->FailsInOneLine("displaytest: ", withinTheBound));
    EXPECT_EQ(program->Stderr(), "displaytest: cannot open the display: " + frozenCompositorLine + "\n");
    EXPECT_GT(compositor.Accepted(), 0) << "it never connected";
}

TEST(UnansweringDisplayTest, AFrozenCompositorGivesWayToTheXDisplay)
{
    const FrozenCompositor compositor;
    XvfbServer server(screenSize);
    XClient client(server.DisplayName());
    std::vector<std::string> settings = compositor.Environment();
    settings.push_back("DISPLAY=" + server.DisplayName());
    const auto program = Start(settings);
    ASSERT_TRUE(WaitForScreenOf(*program, client, Solid(red), withinTheBound));
    EXPECT_GT(compositor.Accepted(), 0) << "it never tried the compositor";
    client.TapKey(XK_Escape);
    EXPECT_TRUE(program->EndsWith(ExitStatus::Code(0)));
    EXPECT_EQ(program->Stderr(), "");
}

// A compositor frozen for longer: it no longer even takes new clients, and its queue of them is
// full, so that a connect() that waits would wait for ever.
TEST(UnansweringDisplayTest, ACompositorWhoseQueueOfClientsIsFullIsOneLine)
{
    const TempFolder folder("full");
    const std::string& dir = folder.Path();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    (dir + "/frozen").copy(address.sun_path, sizeof address.sun_path - 1);
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 0), 0);
    std::vector<int> queued; // clients the compositor never took, filling its queue
    for (;;) {
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            close(client);
            break;
        }
        queued.push_back(client);
        ASSERT_LT(queued.size(), 100u) << "the queue never fills";
    }

    const auto program = Start({ "XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY=frozen" });
    EXPECT_TRUE(program->FailsInOneLine("displaytest: ", withinTheBound));
    EXPECT_EQ(program->Stderr(), "displaytest: cannot open the display: " + frozenCompositorLine + "\n");
    for (const int client : queued)
        close(client);
    close(listening);
}

TEST(UnansweringDisplayTest, AFrozenXServerIsOneLine)
{
    const SilentXServer server;
    const auto program = Start({ "DISPLAY=" + server.DisplayName() });
    EXPECT_TRUE(program->FailsInOneLine("displaytest: ", withinTheBound));
    EXPECT_EQ(program->Stderr(), "displaytest: cannot open the display: " + FrozenXLine(server.DisplayName()) + "\n");
    EXPECT_GT(server.Accepted(), 0) << "it never connected";
}

TEST(UnansweringDisplayTest, AFrozenCompositorAndAFrozenXServerAreOneLineNamingBoth)
{
    const FrozenCompositor compositor;
    const SilentXServer server;
    std::vector<std::string> settings = compositor.Environment();
    settings.push_back("DISPLAY=" + server.DisplayName());
    const auto program = Start(settings);
    EXPECT_TRUE(program->FailsInOneLine("displaytest: ", withinTwoBounds));
    EXPECT_EQ(program->Stderr(),
        "displaytest: cannot open the display: " + frozenCompositorLine + "; " + FrozenXLine(server.DisplayName())
            + "\n");
}
