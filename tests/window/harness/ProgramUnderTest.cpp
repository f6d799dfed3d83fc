#include "harness/ProgramUnderTest.h"

#include <algorithm>
#include <cstdlib>

namespace window_test {

namespace {

ChildSetup ProgramSetup(
    const std::optional<std::string>& display, const ProgramOptions& options, int stdout_fd, int stderr_fd)
{
    ChildSetup setup;
    setup.command = options.wrapper;
    setup.command.push_back(ProgramUnderTest::Path());
    setup.command.insert(setup.command.end(), options.arguments.begin(), options.arguments.end());
    // Only the X server under test may be reachable, whatever the developer's session has set.
    setup.environment = EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_VIDEO_DRIVER" });
    if (display)
        setup.environment.push_back("DISPLAY=" + *display);
    setup.environment.insert(setup.environment.end(), options.environment.begin(), options.environment.end());
    setup.stdout_fd = stdout_fd;
    setup.stderr_fd = stderr_fd;
    return setup;
}

ChildSetup LaunchedSetup(
    const std::vector<std::string>& launcher, const std::vector<std::string>& environment, int stdout_fd, int stderr_fd)
{
    ChildSetup setup;
    setup.command = launcher;
    setup.command.push_back(ProgramUnderTest::Path());
    setup.environment = environment;
    setup.stdout_fd = stdout_fd;
    setup.stderr_fd = stderr_fd;
    return setup;
}

} // namespace

ProgramUnderTest::ProgramUnderTest(const std::optional<std::string>& display, const std::vector<std::string>& arguments)
    : ProgramUnderTest(display, ProgramOptions { .arguments = arguments, .environment = {}, .wrapper = {} })
{
}

ProgramUnderTest::ProgramUnderTest(const std::optional<std::string>& display, const ProgramOptions& options)
    : process_(ProgramSetup(display, options, stdout_.Fd(), stderr_.Fd()))
{
}

ProgramUnderTest::ProgramUnderTest(
    const std::vector<std::string>& launcher, const std::vector<std::string>& environment)
    : process_(LaunchedSetup(launcher, environment, stdout_.Fd(), stderr_.Fd()))
{
}

// The build tree's binary, or an installed one named by DISPLAYTEST_PROGRAM, as a distribution
// tests the program its package installs.
std::string ProgramUnderTest::Path()
{
    const char* installed = std::getenv("DISPLAYTEST_PROGRAM");
    return installed && *installed ? installed : DISPLAYTEST_BINARY;
}

std::string ProgramUnderTest::Output() const
{
    const std::string out = Stdout();
    const std::string err = Stderr();
    if (out.empty() && err.empty())
        return "it printed nothing";
    return "its stdout: \"" + out + "\", its stderr: \"" + err + "\"";
}

testing::AssertionResult ProgramUnderTest::IsRunning()
{
    if (auto status = process_.Poll())
        return testing::AssertionFailure() << "the program has ended with " << *status << "; " << Output();
    return testing::AssertionSuccess();
}

testing::AssertionResult ProgramUnderTest::EndsWith(ExitStatus expected, milliseconds timeout)
{
    const std::optional<ExitStatus> status = process_.WaitForExit(timeout);
    if (!status)
        return testing::AssertionFailure()
            << "the program was still running after " << timeout.count() / 1000 << " s; " << Output();
    if (*status != expected)
        return testing::AssertionFailure()
            << "the program ended with " << *status << " where " << expected << " was expected; " << Output();
    return testing::AssertionSuccess();
}

testing::AssertionResult ProgramUnderTest::FailsInOneLine(std::string_view prefix, milliseconds timeout)
{
    if (auto ended = EndsWith(ExitStatus::Code(1), timeout); !ended)
        return ended;
    const std::string error = Stderr();
    if (!error.starts_with(prefix) || error.size() <= prefix.size() + 1 || !error.ends_with('\n')
        || std::count(error.begin(), error.end(), '\n') != 1 || !Stdout().empty())
        return testing::AssertionFailure() << "expected one line \"" << prefix << "<reason>\"; " << Output();
    return testing::AssertionSuccess() << error;
}

} // namespace window_test
