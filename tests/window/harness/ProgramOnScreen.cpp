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
    const Deadline deadline { timeout };
    for (;;) {
        ScreenImage image = client.CaptureScreen();
        testing::AssertionResult result = check(image);
        // Asked after capturing: a screen that passes is the program's only if it still ran then.
        const std::optional<ExitStatus> ended = program.Ended();
        if (ended)
            return testing::AssertionFailure()
                << "the program ended with " << *ended
                << " while the test waited for the screen (last seen: " << (result ? "as expected" : result.message())
                << "); " << program.Output() << SaveForInspection(image);
        if (result)
            return result;
        if (deadline.Passed())
            return testing::AssertionFailure()
                << "the screen did not become as expected within " << timeout.count() / 1000
                << " s: " << result.message() << SaveForInspection(image);
        PollPause();
    }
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
