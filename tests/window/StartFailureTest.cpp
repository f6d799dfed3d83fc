// When the window cannot be had, the program says why in one line on stderr and ends with
// status 1, leaving nothing behind: a display that refuses the connection, one that hangs
// up at once, and one whose colours cannot show the test colours exactly (too few bits, or
// deep colour). (No X server at all is NoDisplayTest's.)

#include "harness/ProcessState.h"
#include "harness/ProgramOnScreen.h"
#include "harness/ProgramUnderTest.h"
#include "harness/SilentServer.h"
#include "harness/WindowControl.h"
#include "harness/XClient.h"
#include "harness/XvfbServer.h"

#include <X11/keysym.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace window_test;

namespace {

constexpr ScreenSize screenSize { 320, 240 };
constexpr std::string_view cannotOpen = "displaytest: cannot open the display: ";

// Sets an environment variable for what the test starts while this lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// An X authority file with one cookie for any display on this machine.
std::string WriteCookie(const std::string& path)
{
    const auto field = [](std::ofstream& out, const std::string& bytes) {
        out.put(static_cast<char>(bytes.size() >> 8)).put(static_cast<char>(bytes.size() & 0xFF)) << bytes;
    };
    std::ofstream out(path, std::ios::binary);
    out.put('\xFF').put('\xFF'); // FamilyWild
    field(out, "");
    field(out, "");
    field(out, "MIT-MAGIC-COOKIE-1");
    std::string cookie(16, '\0');
    for (char& byte : cookie)
        byte = static_cast<char>(std::rand());
    field(out, cookie);
    return path;
}

std::string TemporaryPath(const char* what)
{
    return (
        std::filesystem::temp_directory_path() / (std::string("displaytest-") + what + "-" + std::to_string(getpid())))
        .string();
}

// Nothing of the program is left on the server, and the pointer shows.
void ExpectNothingLeft(XClient& client)
{
    EXPECT_FALSE(FindProgramWindow(client)) << "a window of the program is left";
    EXPECT_FALSE(client.PointerImageIsBlank()) << "the pointer is hidden";
}

} // namespace

TEST(StartFailureTest, ADisplayThatRefusesTheConnection)
{
    const std::string cookie = WriteCookie(TemporaryPath("cookie"));
    XvfbServer server(screenSize, { .depth = 24, .arguments = { "-auth", cookie }, .wrapper = {} });
    {
        const ScopedEnvironment withCookie("XAUTHORITY", cookie);
        XClient allowed(server.DisplayName()); // the server takes clients that have the cookie
    }
    const ScopedEnvironment withoutCookie("XAUTHORITY", TemporaryPath("no-cookie"));
    ProgramUnderTest program(server.DisplayName());
    EXPECT_TRUE(program.FailsInOneLine(cannotOpen));
    std::filesystem::remove(cookie);
}

TEST(StartFailureTest, ADisplayThatHangsUpAtOnce)
{
    const SilentXServer display(ClientFate::hungUpOn);
    ProgramUnderTest program(display.DisplayName());
    EXPECT_TRUE(program.FailsInOneLine(cannotOpen));
    EXPECT_GT(display.Accepted(), 0) << "the program never connected";
}

// XAUTHORITY naming a FIFO that no one writes to: opening it would wait for a writer for ever, so
// it is not read. A server that asks no cookie shows the ring; one that does refuses the program,
// and the line says why no cookie went.
TEST(StartFailureTest, AnAuthorityFifoIsNotWaitedOn)
{
    XvfbServer server(screenSize);
    XClient client(server.DisplayName()); // Xlib would wait on the FIFO
    const std::string fifo = TemporaryPath("authority-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ScopedEnvironment withFifo("XAUTHORITY", fifo);
    ProgramUnderTest program(server.DisplayName());
    EXPECT_TRUE(WaitForScreenOf(program, client, Solid(red)));
    client.TapKey(XK_Escape);
    EXPECT_TRUE(program.EndsWith(ExitStatus::Code(0)));
    std::filesystem::remove(fifo);
}

TEST(StartFailureTest, AnAuthorityFifoBeforeAServerThatWantsACookieIsNamed)
{
    const std::string cookie = WriteCookie(TemporaryPath("fifo-cookie"));
    XvfbServer server(screenSize, { .depth = 24, .arguments = { "-auth", cookie }, .wrapper = {} });
    {
        const ScopedEnvironment withCookie("XAUTHORITY", cookie);
        XClient allowed(server.DisplayName()); // the server is up, and takes clients that have the cookie
    }
    const std::string fifo = TemporaryPath("refused-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ScopedEnvironment withFifo("XAUTHORITY", fifo);
    ProgramUnderTest program(server.DisplayName());
    EXPECT_TRUE(program.FailsInOneLine(cannotOpen));
    EXPECT_NE(program.Stderr().find("(XAUTHORITY=" + fifo + " is not a regular file: no cookie was read from it)\n"),
        std::string::npos)
        << program.Output();
    std::filesystem::remove(fifo);
    std::filesystem::remove(cookie);
}

class UnusableDepthTest : public testing::TestWithParam<int> { };

// At depth 8 Xvfb's default visual is PseudoColor, whose colour map stands between every pixel
// and the screen. (Depths 15, 16 and 30 show the test colours exactly: ColourDepthTest.)
INSTANTIATE_TEST_SUITE_P(Depths, UnusableDepthTest, testing::Values(8),
    [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "bits"; });

TEST_P(UnusableDepthTest, SaysTheDepthCannotShowTheColours)
{
    XvfbServer server(screenSize, { .depth = GetParam(), .arguments = {}, .wrapper = {} });
    XClient client(server.DisplayName());
    ProgramUnderTest program(server.DisplayName());
    const testing::AssertionResult said = program.FailsInOneLine(cannotOpen);
    EXPECT_TRUE(said);
    EXPECT_NE(program.Stderr().find("cannot show the test colours exactly"), std::string::npos) << program.Output();
    ExpectNothingLeft(client);
}

// Under an address-space limit (ulimit -v) too tight for it, the program fails as it starts,
// in one line with status 1, or cannot even be loaded (status 127, from the loader); it
// never aborts, and never hangs. Where it can start, it shows its first screen and ends as
// usual. The limits span the points where, on a Debian 12 machine, first the loader, then the
// start-up, then a thread cannot be had.
TEST(StartFailureTest, TooLittleMemoryNeverEndsInACrash)
{
#ifdef DISPLAYTEST_SANITIZED
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    if (access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "no prlimit";
    XvfbServer server({ 1920, 1080 });
    XClient client(server.DisplayName());
    for (int megabytes = 20; megabytes <= 52; megabytes += 2) {
        SCOPED_TRACE("address space limited to " + std::to_string(megabytes) + " MiB");
        // The run before gone from the screen, or its red would pass for this one's.
        ASSERT_TRUE(client.WaitForScreen(Solid(bareRootColour))) << "a window is left";
        CaptureFile output("limited-program-output");
        ChildSetup setup;
        setup.command = { "/usr/bin/prlimit", "--as=" + std::to_string(megabytes << 20), ProgramUnderTest::Path() };
        setup.environment = EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER" });
        setup.environment.push_back("DISPLAY=" + server.DisplayName());
        setup.stderr_fd = output.Fd();
        ChildProcess program(setup);
        std::optional<ExitStatus> status;
        const bool decided = WaitUntil([&] {
            status = program.Poll();
            return status || IsSolid(client.CaptureScreen(), red);
        });
        ASSERT_TRUE(decided) << "neither a red screen nor an end; it printed: " << output.Contents();
        if (!status) // it started: it ends as usual
            status = program.Stop(SIGTERM);
        const std::string error = output.Contents();
        ASSERT_FALSE(status->signalled) << *status << "; it printed: " << error;
        if (status->value == 1) {
            EXPECT_TRUE(error.starts_with("displaytest: ") && std::count(error.begin(), error.end(), '\n') == 1)
                << error;
            // A lack of memory reads alike on every host, whichever call ran short.
            if (error.find("memory") != std::string::npos) {
                EXPECT_TRUE(error.ends_with("out of memory\n")) << error;
            }
        } else
            EXPECT_TRUE(status->value == 0 || status->value == 127) << *status << "; it printed: " << error;
    }
}

// A server that has stopped answering before the program could open its window: the
// program waits for it (a server may be slow), but a signal still ends it, in one line with
// status 1 since it never had the display.
TEST(StartFailureTest, ASignalEndsTheWaitForADisplayThatDoesNotAnswer)
{
    XvfbServer server(screenSize);
    ASSERT_EQ(kill(server.Pid(), SIGSTOP), 0);
    ProgramUnderTest program(server.DisplayName());
    // Connected (the kernel takes the connection for the stopped server) and waiting for an answer.
    ASSERT_TRUE(WaitUntil([&] { return !program.Ended() && HoldsASocket(program.Pid()) && Waiting(program.Pid()); }))
        << "it never waited for the display; " << program.Output();
    ASSERT_TRUE(program.IsRunning());
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    const testing::AssertionResult ended = program.FailsInOneLine("displaytest: ", forcedEndPatience);
    kill(server.Pid(), SIGCONT);
    EXPECT_TRUE(ended);
}
