// The one line of a program that cannot open any display names what the user set and what is
// wrong with it, in the order the program tried them (a Wayland compositor, the X display, the
// console), and quotes what the user set short, whatever its length and its characters.

#include "harness/ProgramUnderTest.h"
#include "harness/TempFolder.h"
#include "harness/UnusedDisplay.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace window_test;

namespace {

// In an environment entry or an expected line: {dir} is a fresh folder of the test's own,
// {display} a display number with no X server.
struct LineCase {
    const char* name;
    std::vector<std::string> environment; // all the display settings the program sees
    std::string expected;                 // after "displaytest: "
    bool reachesTheConsole = false;       // the console is tried last: not on a machine with a screen
};

const std::string x77(77, 'x');

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

const LineCase lineCases[] = {
    { "NamedCompositorWithNoSocket", { "WAYLAND_DISPLAY=wl-1", "XDG_RUNTIME_DIR={dir}" },
        "cannot open the display: WAYLAND_DISPLAY=wl-1: nothing answers there" },
    { "NamedCompositorWithNoRuntimeDirectory", { "WAYLAND_DISPLAY=wl-1" },
        "cannot open the display: WAYLAND_DISPLAY=wl-1: XDG_RUNTIME_DIR is not set, so there is no place to look "
        "for it" },
    { "NamedCompositorInAMissingRuntimeDirectory", { "WAYLAND_DISPLAY=wl-1", "XDG_RUNTIME_DIR={dir}/gone" },
        "cannot open the display: WAYLAND_DISPLAY=wl-1: XDG_RUNTIME_DIR={dir}/gone: no such file or directory" },
    { "CompositorAtAPath", { "WAYLAND_DISPLAY={dir}/compositor" },
        "cannot open the display: WAYLAND_DISPLAY={dir}/compositor: nothing answers there" },
    { "CompositorWithAHugeName", { "WAYLAND_DISPLAY=" + std::string(65536, 'w'), "XDG_RUNTIME_DIR={dir}" },
        "cannot open the display: WAYLAND_DISPLAY=" + std::string(77, 'w')
            + "...: the socket's path is longer than a socket's path can be" },
    { "HandedSocketThatIsNone", { "WAYLAND_SOCKET=abc" },
        "cannot open the display: WAYLAND_SOCKET=abc: not an open descriptor" },
    { "BrokenCompositorThenNoXServer", { "WAYLAND_DISPLAY=wl-1", "XDG_RUNTIME_DIR={dir}", "DISPLAY={display}" },
        "cannot open the display: WAYLAND_DISPLAY=wl-1: nothing answers there; no X server answers at "
        "DISPLAY={display}" },
    { "HugeDisplay", { "DISPLAY=" + std::string(65536, 'x') },
        "cannot open the display: DISPLAY=" + x77 + "... does not name an X display" },
    // Cut where a character starts: 38 two-byte characters, not 38 and a half.
    { "HugeDisplayOfTwoByteCharacters", { "DISPLAY=" + Repeated("\u00e9", 1000) },
        "cannot open the display: DISPLAY=" + Repeated("\u00e9", 38) + "... does not name an X display" },
    { "DisplayWithAControlCharacter", { "DISPLAY=a\nb" },
        "cannot open the display: DISPLAY=a\\nb does not name an X display" },
    { "StaleDefaultSocket", { "XDG_RUNTIME_DIR={dir}" },
        "cannot open the display: wayland-0 in XDG_RUNTIME_DIR={dir}: nothing answers there; the console has no "
        "graphics device",
        true },
    { "RuntimeDirectoryThatIsAFile", { "XDG_RUNTIME_DIR={dir}/file" },
        "cannot open the display: XDG_RUNTIME_DIR={dir}/file: not a directory; the console has no graphics device",
        true },
    { "MissingRuntimeDirectory", { "XDG_RUNTIME_DIR={dir}/gone" },
        "cannot open the display: XDG_RUNTIME_DIR={dir}/gone: no such file or directory; the console has no "
        "graphics device",
        true },
};

class StartLineTest : public testing::TestWithParam<LineCase> { };

INSTANTIATE_TEST_SUITE_P(Cases, StartLineTest, testing::ValuesIn(lineCases),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

std::string Filled(std::string text, const std::string& dir, const std::string& display)
{
    for (const auto& [mark, value] : { std::pair<std::string, std::string> { "{dir}", dir }, { "{display}", display } })
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), value);
    return text;
}

// In dir, a file and a socket no one listens on any more (a compositor that died).
void PutFileAndDeadSocket(const std::string& dir)
{
    std::ofstream(dir + "/file") << "not a folder\n";
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    (dir + "/wayland-0").copy(address.sun_path, sizeof address.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot make the dead socket in " + dir);
    close(fd);
}

} // namespace

TEST_P(StartLineTest, NamesWhatWasSetAndWhatIsWrongWithIt)
{
    const LineCase& c = GetParam();
    if (c.reachesTheConsole && (std::filesystem::exists("/dev/dri") || std::filesystem::exists("/dev/fb0")))
        GTEST_SKIP() << "this machine has a graphics device, which the program would take";
    const UnusedDisplay unused;
    const TempFolder folder("lines");
    const std::string& dir = folder.Path();
    PutFileAndDeadSocket(dir);
    std::vector<std::string> environment = EnvironmentWithout(
        { "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "XAUTHORITY", "SDL_VIDEODRIVER" });
    for (const std::string& entry : c.environment)
        environment.push_back(Filled(entry, dir, unused.Name()));
    ProgramUnderTest program(std::vector<std::string> {}, environment);
    EXPECT_TRUE(program.FailsInOneLine("displaytest: "));
    EXPECT_EQ(program.Stderr(), "displaytest: " + Filled(c.expected, dir, unused.Name()) + "\n");
}
