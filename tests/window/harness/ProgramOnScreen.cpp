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
    return client.WaitForScreen(check, timeout, [this] { return program.IsRunning(); });
}

testing::AssertionResult ProgramOnScreen::KeepsScreen(const ScreenCheck& check, milliseconds period)
{
    const Deadline end { period };
    do {
        ScreenImage image = client.CaptureScreen();
        testing::AssertionResult result = check(image);
        if (!result)
            return testing::AssertionFailure()
                << "the screen changed: " << result.message() << SaveForInspection(image);
        if (testing::AssertionResult running = program.IsRunning(); !running)
            return running;
        PollPause();
    } while (!end.Passed());
    return testing::AssertionSuccess();
}

} // namespace window_test
