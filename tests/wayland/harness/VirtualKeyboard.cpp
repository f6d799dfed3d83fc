#include "harness/VirtualKeyboard.h"

#include "harness/ChildProcess.h"

namespace wayland_test {

using namespace window_test;

VirtualKeyboard::VirtualKeyboard(const SwayCompositor& compositor)
    : environment_ { "XDG_RUNTIME_DIR=" + compositor.RuntimeDir(), "WAYLAND_DISPLAY=" + compositor.SocketPath() }
{
}

testing::AssertionResult VirtualKeyboard::Run(const std::vector<std::string>& arguments)
{
    CaptureFile output("wtype-output");
    ChildSetup setup;
    setup.command = { "/usr/bin/wtype" };
    setup.command.insert(setup.command.end(), arguments.begin(), arguments.end());
    setup.environment = environment_;
    setup.stdout_fd = output.Fd();
    setup.stderr_fd = output.Fd();
    ChildProcess wtype(setup);
    const std::optional<ExitStatus> status = wtype.WaitForExit();
    if (status == ExitStatus::Code(0))
        return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "wtype";
    for (const std::string& argument : arguments)
        failure << ' ' << argument;
    if (status)
        failure << " ended with " << *status;
    else
        failure << " did not end";
    return failure << ": " << output.Contents();
}

testing::AssertionResult VirtualKeyboard::Type(const std::vector<std::string>& keysyms)
{
    std::vector<std::string> arguments;
    for (const std::string& keysym : keysyms) {
        arguments.push_back("-k");
        arguments.push_back(keysym);
    }
    return Run(arguments);
}

testing::AssertionResult VirtualKeyboard::Hold(const std::string& keysym, milliseconds period)
{
    return Run({ "-P", keysym, "-s", std::to_string(period.count()), "-p", keysym });
}

testing::AssertionResult VirtualKeyboard::Idle(milliseconds period)
{
    return Run({ "-s", std::to_string(period.count()) });
}

} // namespace wayland_test
