#include "harness/ConsoleRun.h"

#include <sstream>
#include <stdexcept>

namespace console_test {

namespace {

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// text as one word of the guest's shell.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::pair<int, int> ConsoleRowsColumns(ConsoleMachine& machine)
{
    const GuestResult size = machine.Run("console_size");
    std::istringstream in(size.output);
    int rows = 0;
    int columns = 0;
    if (!(in >> rows >> columns) || rows <= 0 || columns <= 0)
        throw std::runtime_error("the console has no size: " + size.output);
    return { rows, columns };
}

} // namespace

ConsoleRun::ConsoleRun(ConsoleMachine& machine, const std::string& command, const std::string& marker)
    : machine_(machine)
{
    machine_.Run("console_mark " + Quoted(marker));
    if (machine_.Run("prepare " + command).status != 0)
        throw std::runtime_error("cannot prepare " + command);
    machine_.Type("t\n");
    const std::string pid = Trimmed(machine_.Run("started " + GuestSeconds(programPatience)).output);
    if (pid.empty())
        throw std::runtime_error("the console's shell did not start " + command);
    pid_ = std::stoi(pid);
}

ConsoleRun::~ConsoleRun()
{
    if (ended_)
        return;
    try {
        machine_.Run("kill -KILL " + std::to_string(pid_));
        WaitForExit();
    } catch (const std::exception&) {
        // The machine is gone; nothing is left to end.
    }
}

std::optional<int> ConsoleRun::WaitForExit(milliseconds timeout)
{
    const std::string state = Trimmed(machine_.Run("ended " + GuestSeconds(timeout), timeout + guestPatience).output);
    if (!state.starts_with("exit "))
        return std::nullopt;
    ended_ = true;
    return std::stoi(state.substr(5));
}

testing::AssertionResult ConsoleRun::WaitUntilGone(milliseconds timeout)
{
    if (machine_.Run("gone " + GuestSeconds(timeout) + " " + std::to_string(pid_), timeout + guestPatience).status != 0)
        return testing::AssertionFailure() << "the program still runs";
    ended_ = true;
    return testing::AssertionSuccess();
}

std::string ConsoleRun::Stderr() { return machine_.Run("cat /run/stderr").output; }

testing::AssertionResult ConsoleRun::WaitForScreen(const ScreenCheck& check, milliseconds timeout)
{
    const window_test::Deadline deadline { timeout };
    for (;;) {
        ScreenImage shown = machine_.Screen();
        auto result = check(shown);
        if (result)
            return result;
        if (const auto status = WaitForExit(milliseconds { 0 }))
            return testing::AssertionFailure()
                << "the program ended with status " << *status << ", saying: " << Stderr();
        if (deadline.Passed())
            return result << window_test::SaveForInspection(shown);
    }
}

testing::AssertionResult ConsoleRun::WaitUntilHolds(const std::string& path, milliseconds timeout)
{
    const std::string check = "ls -l /proc/" + std::to_string(pid_) + "/fd | grep -q ' " + path + "$'";
    const window_test::Deadline deadline { timeout };
    while (machine_.Run(check).status != 0) {
        if (const auto status = WaitForExit(milliseconds { 0 }))
            return testing::AssertionFailure()
                << "the program ended with status " << *status << ", saying: " << Stderr();
        if (deadline.Passed())
            return testing::AssertionFailure() << "the program never opened " << path;
    }
    return testing::AssertionSuccess();
}

ConsoleState ReadConsoleState(ConsoleMachine& machine)
{
    ConsoleState state;
    state.terminal = Trimmed(machine.Run("console_state terminal /dev/tty1").output);
    if (HasDrmDevice(machine.Setup().display))
        state.scanout = Trimmed(machine.Run("console_state scanout " + machine.ConsoleCard()).output);
    return state;
}

testing::AssertionResult WaitForConsoleState(ConsoleMachine& machine, const ConsoleState& state)
{
    ConsoleState now;
    if (window_test::WaitUntil([&] { return (now = ReadConsoleState(machine)) == state; }, programPatience))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the console is left with its terminal \"" << now.terminal
                                       << "\" and its display showing \"" << now.scanout << "\"; it was \""
                                       << state.terminal << "\" showing \"" << state.scanout << "\"";
}

testing::AssertionResult TypedCommandRuns(ConsoleMachine& machine)
{
    machine.Run("rm -f /run/typed");
    machine.Type("typed\n");
    if (window_test::WaitUntil([&] { return machine.Run("[ -e /run/typed ]").status == 0; }, programPatience))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "a command typed at the console's shell never ran";
}

namespace {

std::string BindFrameBufferConsole(const char* bound)
{
    return std::string("for c in /sys/class/vtconsole/vtcon*; do if grep -q 'frame buffer' $c/name; then echo ") + bound
        + " >$c/bind; fi; done";
}

} // namespace

testing::AssertionResult HoldDeviceWithoutConsole(ConsoleMachine& machine, const std::string& first)
{
    const GuestResult held
        = machine.Run((first.empty() ? "" : first + " && ") + "console_state hold " + machine.ConsoleCard()
            + " >/run/holder & echo $! >/run/holder.pid; n=0; until grep -q holding /run/holder || [ $n -ge 200 ]; do "
              "sleep 0.05; n=$((n + 1)); done; grep -q holding /run/holder || exit 1; "
            + BindFrameBufferConsole("0"));
    if (held.status != 0)
        return testing::AssertionFailure() << "the device was not held (" << held.status << "): " << held.output;
    return testing::AssertionSuccess();
}

testing::AssertionResult LetGoOfDevice(ConsoleMachine& machine)
{
    const GuestResult let = machine.Run(BindFrameBufferConsole("1") + "; kill $(cat /run/holder.pid)");
    if (let.status != 0)
        return testing::AssertionFailure() << "the device was not let go of (" << let.status << "): " << let.output;
    return testing::AssertionSuccess();
}

ScreenImage MarkConsole(ConsoleMachine& machine, const std::string& marker)
{
    const ScreenImage unmarked = machine.Screen();
    machine.Run("console_mark " + Quoted(marker));
    // Some displays show the console's text a moment later (virtio-gpu on the console's next
    // flush): the marked screen is the first that differs from before and stays.
    ScreenImage shown = machine.Screen();
    static_cast<void>(window_test::WaitUntil(
        [&] {
            ScreenImage next = machine.Screen();
            const bool settled = window_test::MatchesImage(next, shown) && !window_test::MatchesImage(next, unmarked);
            shown = std::move(next);
            return settled;
        },
        programPatience));
    return shown;
}

std::vector<std::string> ConsoleText(ConsoleMachine& machine)
{
    const auto [rows, columns] = ConsoleRowsColumns(machine);
    const std::string text = machine.Run("console_text").output;
    std::vector<std::string> lines;
    for (int row = 0; row < rows; ++row) {
        const std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
        lines.push_back(start < text.size() ? Trimmed(text.substr(start, static_cast<std::size_t>(columns))) : "");
    }
    return lines;
}

int ConsoleRowHeight(ConsoleMachine& machine)
{
    return machine.Setup().size.height / ConsoleRowsColumns(machine).first;
}

ScreenCheck ShowsTextAsBefore(const ScreenImage& before, int rowHeight)
{
    return [before, rowHeight](const ScreenImage& shown) -> testing::AssertionResult {
        if (shown.Size() != before.Size())
            return testing::AssertionFailure() << "the screen is " << window_test::Describe(shown.Size()) << ", it was "
                                               << window_test::Describe(before.Size());
        for (int y = 0; y < rowHeight; ++y)
            for (int x = 0; x < shown.Width(); ++x)
                if (shown.At(x, y) != before.At(x, y))
                    return testing::AssertionFailure()
                        << "the console's first text row differs from before the run at (" << x << "," << y
                        << "): " << window_test::HexColour(shown.At(x, y)) << ", was "
                        << window_test::HexColour(before.At(x, y));
        for (int y = 0; y < rowHeight; ++y)
            for (int x = 0; x < before.Width(); ++x)
                if (before.At(x, y) != before.At(0, 0))
                    return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the console's first text row was blank before the run";
    };
}

} // namespace console_test
