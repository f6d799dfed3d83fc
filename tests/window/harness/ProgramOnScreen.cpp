#include "harness/ProgramOnScreen.h"

namespace window_test {

ProgramOnScreen::ProgramOnScreen(ScreenSize size, const std::vector<std::string>& arguments)
    : server(size)
    , client(server.DisplayName())
    , program(server.DisplayName(), arguments)
{
}

testing::AssertionResult ProgramOnScreen::WaitForScreen(const ScreenCheck& check, milliseconds timeout)
{
    return WaitForScreenOf(program, client, check, timeout);
}

testing::AssertionResult ProgramOnScreen::KeepsScreen(const ScreenCheck& check, milliseconds period)
{
    return KeepsScreenOf(program, client, check, period);
}

testing::AssertionResult WaitForScreenOf(
    ProgramUnderTest& program, XClient& client, const ScreenCheck& check, milliseconds timeout)
{
    return client.WaitForScreen(check, timeout, [&program] { return program.IsRunning(); });
}

testing::AssertionResult KeepsScreenOf(
    ProgramUnderTest& program, XClient& client, const ScreenCheck& check, milliseconds period)
{
    return KeepsScreenOf(
        program, [&client] { return client.CaptureScreen(); }, check, period);
}

testing::AssertionResult KeepsScreenOf(ProgramUnderTest& program, const std::function<ScreenImage()>& capture,
    const ScreenCheck& check, milliseconds period, std::string_view what)
{
    const Deadline end { period };
    do {
        ScreenImage image = capture();
        testing::AssertionResult result = check(image);
        if (!result)
            return testing::AssertionFailure() << what << " changed: " << result.message() << SaveForInspection(image);
        if (testing::AssertionResult running = program.IsRunning(); !running)
            return running;
        PollPause();
    } while (!end.Passed());
    return testing::AssertionSuccess();
}

} // namespace window_test
