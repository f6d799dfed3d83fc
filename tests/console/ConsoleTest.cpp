// displaytest started from the text console of a machine with no desktop, one boot per display:
// the ring exact on every device pixel, input from QEMU's keyboards and mouse, the ways out,
// and the console given back: in text mode with what it showed before, its keyboard mode as it
// was and the console's own frame on the display's CRTC again. The cases that do not depend on
// the display (keyboard settings, a keyboard plugged in, no access, no device) run on one boot
// only; the machines with a firmware frame buffer only run the ring and Escape.
//
// A step that fails ends its boot's test at once: the machine is then in a state no later step
// expects, and each would wait out its patience.

#include "harness/ConsoleMachine.h"
#include "harness/ConsoleRun.h"
#include "harness/ExpectedScreens.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace console_test {
namespace {

using window_test::black;
using window_test::blue;
using window_test::green;
using window_test::red;
using window_test::ScreenAfter;
using window_test::Solid;

enum class Cases {
    Ring,    // the ring and Escape
    Display, // also a switch of terminal and every way out
    All,     // also what does not depend on the display
};

struct Boot {
    MachineSetup setup;
    Cases cases = Cases::Display;
};

void PrintTo(const Boot& boot, std::ostream* out) { *out << Describe(boot.setup); }

ScreenCheck Not(ScreenCheck check, const char* what)
{
    return [check, what](const ScreenImage& shown) -> testing::AssertionResult {
        if (check(shown))
            return testing::AssertionFailure() << "the screen still shows " << what;
        return testing::AssertionSuccess();
    };
}

// The one line of a program that cannot start, and its status.
struct Refusal {
    std::optional<int> status;
    std::string stderrText;
};

class DisplaytestOnConsole : public testing::TestWithParam<Boot> {
protected:
    void SetUp() override
    {
        machine_ = std::make_unique<ConsoleMachine>(GetParam().setup);
        rowHeight_ = ConsoleRowHeight(*machine_);
        // As the console runs with nothing on it: what every run must leave behind.
        console_ = ReadConsoleState(*machine_);
        ASSERT_TRUE(console_.terminal.starts_with("text ")) << console_.terminal;
        ASSERT_EQ(HasDrmDevice(GetParam().setup.display), !console_.scanout.empty());
        ASSERT_NE(console_.scanout, "off");
    }

    [[nodiscard]] bool Runs(Cases cases) const { return GetParam().cases >= cases; }
    [[nodiscard]] ScreenSize Size() const { return machine_->Size(); }

    std::unique_ptr<ConsoleRun> Start(const std::string& marker, const std::string& command = "displaytest")
    {
        return std::make_unique<ConsoleRun>(*machine_, command, marker);
    }

    // Once the program has ended: the console's terminal, keyboard and frame as before it, and
    // its text on the screen.
    void ExpectConsoleBack(const ScreenImage& before, const std::string& marker)
    {
        ExpectConsoleBack(before, marker, console_);
    }
    // left: the state expected, where another program runs the terminal's switching.
    void ExpectConsoleBack(const ScreenImage& before, const std::string& marker, const ConsoleState& left)
    {
        ASSERT_TRUE(WaitForConsoleState(*machine_, left));
        ASSERT_TRUE(machine_->WaitForScreen(ShowsTextAsBefore(before, rowHeight_)));
        EXPECT_EQ(ConsoleText(*machine_).at(0), marker);
    }

    void ExpectEndsCleanly(ConsoleRun& run, const ScreenImage& before, const std::string& marker)
    {
        ExpectEndsCleanly(run, before, marker, console_);
    }
    void ExpectEndsCleanly(
        ConsoleRun& run, const ScreenImage& before, const std::string& marker, const ConsoleState& left)
    {
        ASSERT_EQ(run.WaitForExit(), 0);
        EXPECT_EQ(run.Stderr(), "");
        ExpectConsoleBack(before, marker, left);
    }

    // Runs command on the console where it cannot start: it must say so in one line, end with
    // status 1 and leave the console as it was. undo runs in the guest once it has ended, before
    // the console is looked at.
    Refusal RefusedRun(const std::string& command, const std::string& marker, const std::string& undo = "true")
    {
        const ScreenImage before = MarkConsole(*machine_, marker);
        ConsoleRun run(*machine_, command, marker);
        Refusal refusal { run.WaitForExit(), run.Stderr() };
        EXPECT_EQ(machine_->Run(undo).status, 0) << undo;
        EXPECT_NO_FATAL_FAILURE(ExpectConsoleBack(before, marker));
        return refusal;
    }

    // Ctrl+Alt+F2 shows the second console; Ctrl+Alt+F1 brings the program's screen back.
    void ExpectSwitchAwayAndBack(ConsoleRun& run, const ScreenCheck& shown)
    {
        machine_->PressKeys({ "ctrl", "alt", "f2" });
        ASSERT_TRUE(window_test::WaitUntil(
            [&] { return machine_->Run("cat /sys/class/tty/tty0/active").output == "tty2\n"; }, guestPatience))
            << "Ctrl+Alt+F2 left the first console in front";
        ASSERT_TRUE(run.WaitForScreen(Not(shown, "the program's screen")));
        ASSERT_EQ(run.WaitForExit(milliseconds { 0 }), std::nullopt) << "it ended on the switch";
        machine_->PressKeys({ "ctrl", "alt", "f1" });
        ASSERT_TRUE(run.WaitForScreen(shown));
    }

    // The guest's input device nodes.
    std::vector<std::string> InputDevices()
    {
        std::istringstream in(machine_->Run("ls /dev/input | grep event").output);
        std::vector<std::string> names;
        for (std::string name; in >> name;)
            names.push_back("/dev/input/" + name);
        return names;
    }

    std::unique_ptr<ConsoleMachine> machine_;
    int rowHeight_ = 0;
    ConsoleState console_;
};

TEST_P(DisplaytestOnConsole, ShowsTheRingAndGivesTheConsoleBack)
{
    {
        SCOPED_TRACE("the ring by Space and a click, keys typed meanwhile, Escape");
        const ScreenImage before = MarkConsole(*machine_, "the ring");
        auto run = Start("the ring");
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        {
            SCOPED_TRACE("a second copy, started meanwhile without a terminal");
            const GuestResult second
                = machine_->Run("displaytest </dev/null >/dev/null 2>/run/second; echo $?; cat /run/second");
            EXPECT_EQ(second.output,
                "1\ndisplaytest: cannot open the display: the graphics device is in use by another program\n");
            ASSERT_TRUE(run->WaitForScreen(Solid(red))) << "the first copy's screen is not as it was";
        }
        machine_->Type("zzz\n"); // ignored by the program, and kept from the shell
        for (long advances = 1; advances <= model::advancesToPattern; ++advances) {
            machine_->PressKeys({ "spc" });
            ASSERT_TRUE(run->WaitForScreen(ScreenAfter(advances, Size()))) << "after " << advances << " Space";
        }
        if (Runs(Cases::Display)) {
            SCOPED_TRACE("away to the second console and back, on the pattern");
            ASSERT_NO_FATAL_FAILURE(ExpectSwitchAwayAndBack(*run, ScreenAfter(model::advancesToPattern, Size())));
        }
        // Moved over the middle of the screen: nothing is drawn for the pointer there.
        machine_->MoveMouse(Size().width / 2, Size().height / 2);
        machine_->MouseButton("left", true);
        machine_->MouseButton("left", false);
        ASSERT_TRUE(run->WaitForScreen(ScreenAfter(6, Size())));
        machine_->PressKeys({ "esc" });
        ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanly(*run, before, "the ring"));
        for (const std::string& row : ConsoleText(*machine_))
            EXPECT_EQ(row.find('z'), std::string::npos) << "the shell got a key typed at the program: " << row;
    }

    if (!Runs(Cases::Display))
        return;

    struct WayOut {
        const char* name;
        std::function<void(ConsoleMachine&, int pid)> take;
        int status;
    };
    const auto signal = [](const char* name) {
        return [name](ConsoleMachine& machine, int pid) {
            EXPECT_EQ(machine.Run(std::string("kill -") + name + " " + std::to_string(pid)).status, 0);
        };
    };
    const WayOut waysOut[] = {
        { "right press",
            [](ConsoleMachine& machine, int) {
                machine.MouseButton("right", true);
                machine.MouseButton("right", false);
            },
            0 },
        { "SIGTERM", signal("TERM"), 0 },
        { "SIGINT", signal("INT"), 0 },
        { "SIGHUP", signal("HUP"), 0 },
        // A crash cannot be undone, but the console it leaves behind must be usable.
        { "SIGSEGV", signal("SEGV"), 128 + 11 },
        { "SIGKILL", signal("KILL"), 128 + 9 },
    };
    for (const WayOut& way : waysOut) {
        SCOPED_TRACE(way.name);
        const ScreenImage before = MarkConsole(*machine_, way.name);
        auto run = Start(way.name);
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        way.take(*machine_, run->Pid());
        ASSERT_EQ(run->WaitForExit(), way.status);
        if (way.status == 0) {
            EXPECT_EQ(run->Stderr(), "");
        }
        ASSERT_NO_FATAL_FAILURE(ExpectConsoleBack(before, way.name));
    }
    if (!Runs(Cases::All))
        return;

    {
        SCOPED_TRACE("touch screens: a tap moves on, a finger held still ends it, anything else does nothing");
        // A multi-touch and a single-touch screen, each with axes of its own, made in the guest
        // through uinput and driven through a pipe; places in thousandths of the screen.
        const GuestResult made
            = machine_->Run("mkfifo /run/touch && { console_touch /run/touch /run/touch.ready "
                            ">/run/touch.log 2>&1 & } && n=0; until [ -s /run/touch.ready ] || "
                            "[ $n -ge 200 ]; do sleep 0.05; n=$((n + 1)); done; cat /run/touch.ready");
        std::istringstream nodes(made.output);
        std::string multi, single;
        ASSERT_TRUE(nodes >> multi >> single) << made.output << machine_->Run("cat /run/touch.log").output;
        const auto touch = [&](const std::string& gesture) {
            ASSERT_EQ(machine_->Run("echo '" + gesture + "' >/run/touch").status, 0) << gesture;
        };
        const ScreenImage before = MarkConsole(*machine_, "touch");
        auto run = Start("touch");
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        ASSERT_TRUE(run->WaitUntilHolds(multi));
        ASSERT_TRUE(run->WaitUntilHolds(single));
        touch("tap multi 500 500");
        ASSERT_TRUE(run->WaitForScreen(Solid(green))) << "a tap on the multi-touch screen";
        touch("tap single 100 900");
        ASSERT_TRUE(run->WaitForScreen(Solid(blue))) << "a tap on the single-touch screen";
        // Each of these does nothing: the Space after them shows the screen after blue.
        for (const char* nothing :
            { "drag multi 200 200 800 700", "drag single 900 100 100 100", "two 300 300 700 700" })
            touch(nothing);
        machine_->PressKeys({ "spc" });
        ASSERT_TRUE(run->WaitForScreen(Solid(black))) << "after drags and two fingers, and a Space";
        // Lifted only once the program has ended: it ends while the finger is still down.
        touch("down multi 0 400 600");
        ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanly(*run, before, "touch"));
        touch("up multi 0");

        const ScreenImage beforeSingle = MarkConsole(*machine_, "single touch");
        run = Start("single touch");
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        ASSERT_TRUE(run->WaitUntilHolds(single));
        touch("down single 0 50 950");
        ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanly(*run, beforeSingle, "single touch"));
        touch("up single 0");
    }

    {
        SCOPED_TRACE("the console's frame put back by the program itself");
        ASSERT_TRUE(HoldDeviceWithoutConsole(*machine_));
        auto run = Start("held device");
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        machine_->PressKeys({ "esc" });
        ASSERT_EQ(run->WaitForExit(), 0);
        const ConsoleState left = ReadConsoleState(*machine_);
        ASSERT_TRUE(LetGoOfDevice(*machine_));
        EXPECT_EQ(left.scanout, console_.scanout) << "the CRTC does not show the console's frame again";
        EXPECT_EQ(left.terminal, console_.terminal);
        ASSERT_TRUE(WaitForConsoleState(*machine_, console_));
    }

    {
        SCOPED_TRACE("Caps Lock and Escape swapped in the console's keyboard settings");
        ASSERT_EQ(
            machine_->Run("sed -i 's/^XKBOPTIONS=.*/XKBOPTIONS=\"caps:swapescape\"/' /etc/default/keyboard").status, 0);
        const ScreenImage before = MarkConsole(*machine_, "caps for escape");
        auto run = Start("caps for escape");
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        machine_->PressKeys({ "esc" }); // now Caps Lock: nothing happens
        machine_->PressKeys({ "spc" });
        ASSERT_TRUE(run->WaitForScreen(Solid(green)));
        machine_->PressKeys({ "caps_lock" });
        ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanly(*run, before, "caps for escape"));
        ASSERT_EQ(machine_->Run("sed -i 's/^XKBOPTIONS=.*/XKBOPTIONS=\"\"/' /etc/default/keyboard").status, 0);
    }
    struct Plugged {
        const char* name;
        std::function<void(ConsoleMachine&)> plug;
        std::function<void(ConsoleMachine&)> advance;
        std::function<void(ConsoleMachine&)> quit;
    };
    const Plugged pluggedDevices[] = {
        { "a keyboard plugged in while it runs", [](ConsoleMachine& machine) { machine.PlugKeyboard(); },
            [](ConsoleMachine& machine) { machine.PressKeysOnPluggedKeyboard({ "spc" }); },
            [](ConsoleMachine& machine) { machine.PressKeysOnPluggedKeyboard({ "esc" }); } },
        { "a mouse plugged in while it runs", [](ConsoleMachine& machine) { machine.PlugMouse(); },
            [](ConsoleMachine& machine) { machine.ClickOnPluggedMouse("left"); },
            [](ConsoleMachine& machine) { machine.ClickOnPluggedMouse("right"); } },
    };
    for (const Plugged& device : pluggedDevices) {
        SCOPED_TRACE(device.name);
        const std::vector<std::string> devices = InputDevices();
        const ScreenImage before = MarkConsole(*machine_, device.name);
        auto run = Start(device.name);
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        device.plug(*machine_);
        std::string plugged;
        ASSERT_TRUE(window_test::WaitUntil(
            [&] {
                for (const std::string& node : InputDevices())
                    if (std::find(devices.begin(), devices.end(), node) == devices.end())
                        plugged = node;
                return !plugged.empty();
            },
            guestPatience))
            << "the guest never saw the plugged device";
        ASSERT_FALSE(plugged.empty());
        ASSERT_TRUE(run->WaitUntilHolds(plugged));
        device.advance(*machine_);
        ASSERT_TRUE(run->WaitForScreen(Solid(green)));
        device.quit(*machine_);
        ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanly(*run, before, device.name));
    }
    // An ordinary user who may use the display, as a user at the console would start it.
    struct Access {
        const char* name;
        const char* grant;
        const char* revoke;
        // Who switches the terminal once the program has ended: the kernel ("auto"), or the
        // seat's manager, which keeps doing it while it runs ("process").
        const char* switching;
    };
    const Access accesses[] = {
        { "a user in the groups video and input",
            "chgrp video /dev/dri/card0 && chgrp input /dev/input/event* && chmod g+rw /dev/dri/card0 "
            "/dev/input/event*",
            "chgrp root /dev/dri/card0 /dev/input/event* && chmod g-rw /dev/dri/card0 /dev/input/event*", "auto" },
        // Stopped as its service would be, and the terminal's switching given back to the kernel,
        // which seatd leaves to whatever runs after it.
        { "a user on a seat of seatd",
            "seatd -g tester >/run/seatd.log 2>&1 & n=0; until [ -S /run/seatd.sock ] || [ $n -ge 200 ]; do sleep "
            "0.05; n=$((n + 1)); done; [ -S /run/seatd.sock ]",
            "pid=$(pidof seatd) && kill $pid && gone 30 $pid && console_state set auto /dev/tty1", "process" },
    };
    for (const Access& access : accesses) {
        SCOPED_TRACE(access.name);
        const GuestResult granted = machine_->Run(access.grant);
        ASSERT_EQ(granted.status, 0) << granted.output;
        const ScreenImage before = MarkConsole(*machine_, access.name);
        auto run = Start(access.name, "su tester -c displaytest");
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        machine_->Type("zzz\n");
        machine_->PressKeys({ "spc" });
        ASSERT_TRUE(run->WaitForScreen(Solid(green)));
        ASSERT_NO_FATAL_FAILURE(ExpectSwitchAwayAndBack(*run, Solid(green)));
        machine_->PressKeys({ "esc" });
        ConsoleState left = console_;
        left.terminal = left.terminal.substr(0, left.terminal.rfind(' ') + 1) + access.switching;
        ASSERT_NO_FATAL_FAILURE(ExpectEndsCleanly(*run, before, access.name, left));
        for (const std::string& row : ConsoleText(*machine_))
            EXPECT_EQ(row.find('z'), std::string::npos) << "the shell got a key typed at the program: " << row;
        const GuestResult revoked = machine_->Run(access.revoke);
        ASSERT_EQ(revoked.status, 0) << revoked.output;
        ASSERT_TRUE(WaitForConsoleState(*machine_, console_));
    }
    {
        SCOPED_TRACE("an ordinary user, with no access to the devices");
        const Refusal refusal = RefusedRun("su tester -c displaytest", "no access");
        EXPECT_EQ(refusal.status, 1);
        EXPECT_EQ(
            refusal.stderrText, "displaytest: cannot open the display: permission denied on the graphics device\n");
    }
    {
        SCOPED_TRACE("only the DRM device's frame buffer");
        // Hidden, as on a machine whose firmware frame buffer has no DRM driver: the program
        // draws through /dev/fb0 (here the DRM driver's own, at 32 bits a pixel).
        ASSERT_EQ(machine_->Run("mount -t tmpfs none /dev/dri").status, 0);
        const ScreenImage before = MarkConsole(*machine_, "frame buffer");
        auto run = Start("frame buffer");
        ASSERT_TRUE(run->WaitForScreen(Solid(red)));
        for (long advances = 1; advances <= model::advancesToPattern; ++advances) {
            machine_->PressKeys({ "spc" });
            ASSERT_TRUE(run->WaitForScreen(ScreenAfter(advances, Size()))) << "after " << advances << " Space";
        }
        machine_->PressKeys({ "esc" });
        ASSERT_EQ(run->WaitForExit(), 0);
        EXPECT_EQ(run->Stderr(), "");
        ASSERT_EQ(machine_->Run("umount /dev/dri").status, 0);
        ASSERT_NO_FATAL_FAILURE(ExpectConsoleBack(before, "frame buffer"));
    }
    {
        SCOPED_TRACE("no graphics device");
        ASSERT_EQ(machine_->Run("mount -t tmpfs none /dev/dri && mv /dev/fb0 /run/fb0").status, 0);
        const Refusal refusal = RefusedRun("displaytest", "no device", "mv /run/fb0 /dev/fb0 && umount /dev/dri");
        EXPECT_EQ(refusal.status, 1);
        EXPECT_TRUE(refusal.stderrText.starts_with("displaytest: cannot open the display: ")) << refusal.stderrText;
        EXPECT_EQ(std::count(refusal.stderrText.begin(), refusal.stderrText.end(), '\n'), 1) << refusal.stderrText;
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplaytestOnConsole,
    testing::Values(Boot { { Display::Bochs, { 1024, 768 } }, Cases::All }, Boot { { Display::Bochs, { 1023, 767 } } },
        Boot { { Display::Bochs, { 1920, 1080 } } }, Boot { { Display::Bochs, { 3840, 2160 } } },
        Boot { { Display::VirtioGpu, { 1280, 800 } } }, Boot { { Display::Ramfb }, Cases::Ring },
        Boot { { Display::StdVgaWithoutDriver, { 1024, 768 } }, Cases::Ring },
        Boot { { .display = Display::Vesa, .vesaBitsPerPixel = 16 }, Cases::Ring },
        Boot { { .display = Display::Vesa, .vesaBitsPerPixel = 24 }, Cases::Ring }),
    [](const auto& info) { return TestName(info.param.setup); });

} // namespace
} // namespace console_test
