#include "harness/ProgramUnderTest.h"

#include "harness/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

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

namespace {

// Whether every folder above `file` lets others through.
bool OpenToOthers(const std::filesystem::path& file)
{
    for (auto folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        struct stat status { };
        if (stat(folder.c_str(), &status) != 0 || !(status.st_mode & S_IXOTH))
            return false;
        if (folder == folder.root_path())
            break;
    }
    return true;
}

// The built program and its host modules, copied once for the test's process into a folder
// open to all (removed as the process ends).
std::string OpenCopyOf(const std::filesystem::path& program)
{
    namespace fs = std::filesystem;
    static const TempFolder copy { "program", "/tmp" };
    const fs::path copied = fs::path(copy.Path()) / program.filename();
    if (!fs::exists(copied)) {
        fs::permissions(copy.Path(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                | fs::perms::others_exec);
        fs::copy(program.parent_path() / DISPLAYTEST_BUILT_HOSTS, fs::path(copy.Path()) / DISPLAYTEST_BUILT_HOSTS,
            fs::copy_options::recursive);
        fs::copy_file(program, copied);
    }
    return copied.string();
}

} // namespace

std::string ProgramUnderTest::Path()
{
    // As a distribution tests the program its package installs.
    if (const char* installed = std::getenv("DISPLAYTEST_PROGRAM"); installed && *installed)
        return installed;
    if (geteuid() != 0 || OpenToOthers(DISPLAYTEST_BINARY))
        return DISPLAYTEST_BINARY;
    return OpenCopyOf(DISPLAYTEST_BINARY);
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
