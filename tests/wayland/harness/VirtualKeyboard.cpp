#include "harness/VirtualKeyboard.h"

#include <sys/syscall.h>

#include <csignal>
#include <fstream>
#include <stdexcept>

namespace wayland_test {

using namespace window_test;

namespace {

// Long enough to outlast any test; the keyboard goes when the harness ends the process.
constexpr const char* stayingMs = "3600000";

} // namespace

namespace {

bool SwayHasAKeyboard(SwayCompositor& compositor)
{
    return compositor.Ipc().Inputs().find("\"type\": \"keyboard\"") != std::string::npos;
}

} // namespace

VirtualKeyboard::VirtualKeyboard(SwayCompositor& compositor)
    : compositor_(compositor)
    , environment_ { "XDG_RUNTIME_DIR=" + compositor.RuntimeDir(), "WAYLAND_DISPLAY=" + compositor.SocketPath() }
{
    if (auto plugged = PlugIn(); !plugged)
        throw std::runtime_error(plugged.message());
}

VirtualKeyboard::~VirtualKeyboard()
{
    if (staying_)
        staying_->Stop(SIGTERM);
}

testing::AssertionResult VirtualKeyboard::PlugIn()
{
    if (staying_)
        return testing::AssertionFailure() << "the staying keyboard is plugged in already";
    staying_ = std::make_unique<ChildProcess>(Wtype({ "-s", stayingMs }, stayingOutput_.Fd()));
    if (!WaitUntil([&] { return SwayHasAKeyboard(compositor_); }))
        return testing::AssertionFailure() << "sway did not take the staying keyboard: " << stayingOutput_.Contents();
    if (const auto ended = staying_->Poll())
        return testing::AssertionFailure()
            << "the staying keyboard's wtype ended at once with " << *ended << ": " << stayingOutput_.Contents();
    return testing::AssertionSuccess();
}

testing::AssertionResult VirtualKeyboard::Unplug()
{
    if (!staying_)
        return testing::AssertionFailure() << "the staying keyboard is out already";
    staying_->Stop(SIGTERM);
    staying_.reset();
    if (!WaitUntil([&] { return !SwayHasAKeyboard(compositor_); }))
        return testing::AssertionFailure() << "sway still has a keyboard: " << compositor_.Ipc().Inputs();
    return testing::AssertionSuccess();
}

std::unique_ptr<ChildProcess> VirtualKeyboard::IdleMeanwhile(milliseconds period)
{
    return std::make_unique<ChildProcess>(Wtype({ "-s", std::to_string(period.count()) }, stayingOutput_.Fd()));
}

std::unique_ptr<ChildProcess> VirtualKeyboard::HoldMeanwhile(const std::string& keysym, milliseconds period)
{
    return std::make_unique<ChildProcess>(
        Wtype({ "-P", keysym, "-s", std::to_string(period.count()), "-p", keysym }, stayingOutput_.Fd()));
}

testing::AssertionResult VirtualKeyboard::WaitUntilHeld(ChildProcess& holding)
{
    // wtype waits for the compositor's answer to each key before it goes on, so once it sleeps
    // the press has been taken: the kernel says which call a process is in.
    const std::string callFile = "/proc/" + std::to_string(holding.Pid()) + "/syscall";
    const auto sleeping = [&] {
        std::ifstream file(callFile);
        long call = -1;
        file >> call;
        return call == SYS_nanosleep || call == SYS_clock_nanosleep;
    };
    if (!WaitUntil([&] { return holding.Poll() || sleeping(); }) || holding.Poll())
        return testing::AssertionFailure() << "wtype did not hold the key: " << stayingOutput_.Contents();
    return testing::AssertionSuccess();
}

ChildSetup VirtualKeyboard::Wtype(const std::vector<std::string>& arguments, int outputFd) const
{
    ChildSetup setup;
    setup.command = { "/usr/bin/wtype" };
    setup.command.insert(setup.command.end(), arguments.begin(), arguments.end());
    setup.environment = environment_;
    setup.stdout_fd = outputFd;
    setup.stderr_fd = outputFd;
    return setup;
}

testing::AssertionResult VirtualKeyboard::Run(const std::vector<std::string>& arguments)
{
    CaptureFile output("wtype-output");
    ChildProcess wtype(Wtype(arguments, output.Fd()));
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
