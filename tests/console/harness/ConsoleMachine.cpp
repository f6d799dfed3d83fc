#include "harness/ConsoleMachine.h"

#include "harness/UnixSocket.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace console_test {

using window_test::Deadline;

std::string Describe(const MachineSetup& setup)
{
    switch (setup.display) {
    case Display::Bochs:
        return "bochs " + window_test::Describe(setup.size);
    case Display::VirtioGpu:
        return "virtio-gpu " + window_test::Describe(setup.size);
    case Display::Ramfb:
        return "ramfb on UEFI";
    case Display::StdVgaWithoutDriver:
        return "std VGA on UEFI without its driver";
    case Display::Vesa:
        return "vesafb " + window_test::Describe(setup.size) + " at " + std::to_string(setup.vesaBitsPerPixel) + " bpp";
    }
    return "unknown";
}

bool HasDrmDevice(Display display) { return display == Display::Bochs || display == Display::VirtioGpu; }

std::string TestName(const MachineSetup& setup)
{
    std::string name = Describe(setup);
    for (char& c : name)
        if (c == ' ' || c == '-')
            c = '_';
    return name;
}

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

std::vector<std::string> QemuCommand(const MachineSetup& setup, const std::string& directory)
{
    const std::string image = setup.image.empty() ? std::string(DISPLAYTEST_CONSOLE_IMAGE) : setup.image;
    const std::string width = std::to_string(setup.size.width);
    const std::string height = std::to_string(setup.size.height);
    std::string display;
    std::string kernelLine = "console=ttyS0 quiet panic=-1 consoleblank=0";
    // The plain kernel boots straight from QEMU; UEFI firmware needs the compressed one, which
    // carries its EFI stub.
    std::string kernel = image + "/kernel/vmlinux";
    std::vector<std::string> firmware;
    switch (setup.display) {
    case Display::Bochs:
        display = "bochs-display,id=screen,xres=" + width + ",yres=" + height;
        // Without room for the frame and a high enough refresh limit, QEMU drops large modes.
        if (setup.size.width * setup.size.height > 1920 * 1200)
            display += ",vgamem=128M,refresh_rate=50000";
        if (setup.consoleOnSecondDisplay)
            kernelLine += " fbcon=map:1";
        break;
    case Display::VirtioGpu:
        display = "virtio-gpu-pci,id=screen,xres=" + width + ",yres=" + height;
        break;
    case Display::Ramfb:
        display = "ramfb,id=screen";
        break;
    case Display::StdVgaWithoutDriver:
        display = "VGA,id=screen,xres=" + width + ",yres=" + height;
        kernelLine += " modprobe.blacklist=bochs";
        break;
    case Display::Vesa:
        if (setup.size != ScreenSize { 1024, 768 } || (setup.vesaBitsPerPixel != 16 && setup.vesaBitsPerPixel != 24))
            throw std::runtime_error("vesafb is made at 1024x768 and 16 or 24 bits a pixel only");
        display = "VGA,id=screen";
        // The VESA BIOS's numbers for 1024x768 at 16 and 24 bits a pixel.
        kernelLine
            += std::string(" modprobe.blacklist=bochs vga=") + (setup.vesaBitsPerPixel == 16 ? "0x317" : "0x318");
        break;
    }
    if (!setup.kernelArguments.empty())
        kernelLine += " " + setup.kernelArguments; // after the defaults, so that it wins over them
    // The compressed kernel also for vga=, which its real-mode set-up code carries out.
    if (!HasDrmDevice(setup.display))
        kernel = image + "/kernel/vmlinuz";
    if (setup.display == Display::Ramfb || setup.display == Display::StdVgaWithoutDriver)
        firmware = { "-bios", "/usr/share/ovmf/OVMF.fd" };
    std::vector<std::string> command {
        "/usr/bin/qemu-system-x86_64",
        "-accel",
        "tcg", // KVM is not usable on the machines the tests run on
        "-m",
        "768",
        "-smp",
        std::to_string(setup.processors),
        "-nodefaults",
        "-no-user-config",
        "-vga",
        "none",
        "-display",
        "none",
        "-no-reboot",
        "-kernel",
        kernel,
        "-initrd",
        image + "/initramfs.cpio",
        "-append",
        kernelLine,
        "-device",
        display,
        "-device",
        "virtio-mouse-pci",
        "-serial",
        "file:" + directory + "/kernel.log",
        "-chardev",
        "socket,id=control,path=" + directory + "/control,server=on,wait=off",
        "-serial",
        "chardev:control",
        "-qmp",
        "unix:" + directory + "/qmp,server=on,wait=off",
    };
    if (setup.consoleOnSecondDisplay) {
        if (setup.display != Display::Bochs)
            throw std::runtime_error("only a bochs display has a second beside it");
        command.insert(command.end(), { "-device", "bochs-display,id=second,xres=" + width + ",yres=" + height });
    }
    command.insert(command.end(), firmware.begin(), firmware.end());
    if (setup.resizable) {
        if (setup.display != Display::VirtioGpu)
            throw std::runtime_error("only virtio-gpu follows its VNC client's size");
        command.insert(command.end(), { "-vnc", "unix:" + directory + "/vnc" });
    }
    return command;
}

} // namespace

ConsoleMachine::ConsoleMachine(const MachineSetup& setup)
    : setup_(setup)
{
    char pattern[] = "/tmp/displaytest-console.XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error(std::string("cannot make a folder for the machine: ") + std::strerror(errno));
    directory_ = pattern;
    qemu_ = std::make_unique<window_test::ChildProcess>(window_test::ChildSetup {
        .command = QemuCommand(setup, directory_),
        .environment = window_test::EnvironmentWithout({ "DISPLAY", "WAYLAND_DISPLAY" }),
    });

    try {
        const Deadline deadline { guestPatience };
        qmp_ = window_test::ConnectWhenListening(directory_ + "/qmp", "QEMU", deadline);
        control_ = window_test::ConnectWhenListening(directory_ + "/control", "QEMU", deadline);
        ReadLine(qmp_, qmpBuffer_, deadline); // the greeting
        Qmp(R"({"execute":"qmp_capabilities"})");
        // UEFI firmware writes its screen's escape sequences on every serial port, the line
        // included.
        while (!ReadLine(control_, controlBuffer_, deadline).ends_with("@@ready")) { }
        if (!HasDrmDevice(setup.display) && Run("[ ! -e /dev/dri/card0 ]").status != 0)
            throw std::runtime_error("a DRM driver took the frame buffer's display");
        // As the display shows it: the mode the firmware, the kernel's set-up code or video= chose.
        if (!HasDrmDevice(setup.display) || setup.kernelArguments.find("video=") != std::string::npos)
            setup_.size = Screen().Size();
    } catch (...) {
        Shutdown();
        throw;
    }
}

ConsoleMachine::~ConsoleMachine() { Shutdown(); }

void ConsoleMachine::Shutdown()
{
    // QEMU drops what the guest has not read yet when the socket closes: keep it open until the end.
    if (control_ >= 0) {
        try {
            Send(control_, "@@11 poweroff -f\n");
        } catch (const std::exception&) {
        }
    }
    // A guest that does not power off at once has hung; nothing in it is needed any more.
    constexpr milliseconds poweroffPatience { 10'000 };
    if (qemu_ && !qemu_->WaitForExit(poweroffPatience))
        qemu_->Stop(SIGTERM);
    if (control_ >= 0)
        close(control_);
    if (qmp_ >= 0)
        close(qmp_);
    vnc_.reset();
    control_ = qmp_ = -1;
    qemu_.reset();
    for (const char* name : { "/kernel.log", "/control", "/qmp", "/vnc", "/screen.ppm" })
        unlink((directory_ + name).c_str());
    rmdir(directory_.c_str());
}

void ConsoleMachine::Send(int fd, const std::string& text)
{
    if (!window_test::SendAll(fd, text))
        throw std::runtime_error("the virtual machine hung up");
}

std::string ConsoleMachine::ReadLine(int fd, std::string& buffer, const Deadline& deadline)
{
    for (;;) {
        if (const auto end = buffer.find('\n'); end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        if (deadline.Passed())
            throw std::runtime_error("the virtual machine stopped answering; its kernel said:\n" + KernelLog());
        // A kernel panic or the end of the guest's init ends QEMU (-no-reboot, panic=-1).
        if (const auto status = qemu_->Poll()) {
            std::ostringstream said;
            said << "the virtual machine ended (" << *status << "); its kernel said:\n" << KernelLog();
            throw std::runtime_error(said.str());
        }
        pollfd wait { fd, POLLIN, 0 };
        if (poll(&wait, 1, 100) <= 0)
            continue;
        char chunk[65536];
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n == 0)
            throw std::runtime_error("the virtual machine hung up; its kernel said:\n" + KernelLog());
        if (n > 0)
            buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string ConsoleMachine::Qmp(const std::string& command)
{
    Send(qmp_, command + "\n");
    const Deadline deadline { guestPatience };
    for (;;) {
        std::string line = ReadLine(qmp_, qmpBuffer_, deadline);
        if (line.starts_with(R"({"return")"))
            return line;
        if (line.starts_with(R"({"error")"))
            throw std::runtime_error("QEMU refused " + command + ": " + line);
        // Anything else is an asynchronous event.
    }
}

GuestResult ConsoleMachine::Run(const std::string& command, milliseconds timeout)
{
    // The emulated serial port now and then drops bytes on their way in; the guest asks again.
    const std::string line = "@@" + std::to_string(command.size()) + " " + command + "\n";
    Send(control_, line);
    const Deadline deadline { timeout };
    GuestResult result;
    for (int tries = 1;;) {
        std::string answer = ReadLine(control_, controlBuffer_, deadline);
        if (answer == "@@again") {
            if (++tries > 5)
                throw std::runtime_error("the virtual machine never got the command " + command);
            Send(control_, line);
            continue;
        }
        if (answer.starts_with("@@status ")) {
            result.status = std::atoi(answer.c_str() + 9);
            return result;
        }
        result.output += answer + "\n";
    }
}

void ConsoleMachine::PressKeys(const std::vector<std::string>& keys)
{
    std::string list;
    for (const std::string& key : keys)
        list += std::string(list.empty() ? "" : ",") + R"({"type":"qcode","data":")" + key + R"("})";
    Qmp(R"({"execute":"send-key","arguments":{"keys":[)" + list + "]}}");
}

void ConsoleMachine::Type(const std::string& text)
{
    for (const char c : text) {
        if (c == '\n')
            PressKeys({ "ret" });
        else if (c == ' ')
            PressKeys({ "spc" });
        else
            PressKeys({ std::string(1, c) });
    }
}

void ConsoleMachine::PlugKeyboard()
{
    // Bound to the screen, so that only the input sent to the screen reaches it.
    Qmp(R"({"execute":"device_add","arguments":{"driver":"virtio-keyboard-pci","id":"plugged-keyboard","display":"screen"}})");
}

void ConsoleMachine::PlugMouse()
{
    Qmp(R"({"execute":"device_add","arguments":{"driver":"virtio-mouse-pci","id":"plugged-mouse","display":"screen"}})");
}

void ConsoleMachine::PressKeysOnPluggedKeyboard(const std::vector<std::string>& keys)
{
    for (const bool down : { true, false }) {
        std::string events;
        for (const std::string& key : keys)
            events += std::string(events.empty() ? "" : ",") + R"({"type":"key","data":{"down":)"
                + (down ? "true" : "false") + R"(,"key":{"type":"qcode","data":")" + key + R"("}}})";
        Qmp(R"({"execute":"input-send-event","arguments":{"device":"screen","events":[)" + events + "]}}");
    }
}

void ConsoleMachine::MouseButton(const std::string& button, bool down)
{
    Qmp(R"({"execute":"input-send-event","arguments":{"events":[{"type":"btn","data":{"down":)"
        + std::string(down ? "true" : "false") + R"(,"button":")" + button + R"("}}]}})");
}

void ConsoleMachine::ClickOnPluggedMouse(const std::string& button)
{
    for (const bool down : { true, false })
        Qmp(R"({"execute":"input-send-event","arguments":{"device":"screen","events":[{"type":"btn","data":{"down":)"
            + std::string(down ? "true" : "false") + R"(,"button":")" + button + R"("}}]}})");
}

void ConsoleMachine::MoveMouse(int dx, int dy)
{
    Qmp(R"({"execute":"input-send-event","arguments":{"events":[{"type":"rel","data":{"axis":"x","value":)"
        + std::to_string(dx) + R"(}},{"type":"rel","data":{"axis":"y","value":)" + std::to_string(dy) + "}}]}}");
}

void ConsoleMachine::AskForSize(ScreenSize size)
{
    if (!setup_.resizable)
        throw std::runtime_error("the machine has no VNC client");
    if (!vnc_) {
        vnc_ = std::make_unique<window_test::RfbViewer>(directory_ + "/vnc", "QEMU's VNC server", guestPatience);
        vnc_->SetEncodings({ window_test::rfb::extendedDesktopSize }); // the one a resize needs
    }
    vnc_->AskForDesktopSize(size);
}

std::string ConsoleMachine::ConsoleCard() const
{
    return setup_.consoleOnSecondDisplay ? "/dev/dri/card1" : "/dev/dri/card0";
}

ScreenImage ConsoleMachine::Screen() { return ScreenOf(setup_.consoleOnSecondDisplay ? "second" : "screen"); }

ScreenImage ConsoleMachine::OtherScreen()
{
    if (!setup_.consoleOnSecondDisplay)
        throw std::runtime_error("the machine has one display");
    return ScreenOf("screen");
}

ScreenImage ConsoleMachine::ScreenOf(const std::string& device)
{
    const std::string path = directory_ + "/screen.ppm";
    Qmp(R"({"execute":"screendump","arguments":{"filename":")" + path + R"(","device":")" + device
        + R"(","format":"ppm"}})");
    const std::string file = ReadFile(path);
    int width = 0;
    int height = 0;
    int header = 0;
    if (std::sscanf(file.c_str(), "P6 %d %d 255%n", &width, &height, &header) != 2 || header == 0 || width <= 0
        || height <= 0)
        throw std::runtime_error("the screendump is not a PPM image");
    ++header; // the one white-space byte after the maximum value
    // QEMU 7.2 pads each row to four bytes; later versions do not.
    const std::size_t stride = (file.size() - static_cast<std::size_t>(header)) / static_cast<std::size_t>(height);
    if (stride < static_cast<std::size_t>(width) * 3)
        throw std::runtime_error("the screendump is shorter than its header says");
    ScreenImage image({ width, height }, 0);
    for (int y = 0; y < height; ++y) {
        const auto* row
            = reinterpret_cast<const unsigned char*>(file.data()) + header + stride * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x, row += 3)
            image.Set(x, y, (window_test::Rgb { row[0] } << 16) | (window_test::Rgb { row[1] } << 8) | row[2]);
    }
    return image;
}

testing::AssertionResult ConsoleMachine::WaitForScreen(const ScreenCheck& check, milliseconds timeout)
{
    const Deadline deadline { timeout };
    for (;;) {
        ScreenImage shown = Screen();
        auto result = check(shown);
        if (result || deadline.Passed())
            return result ? result : result << window_test::SaveForInspection(shown);
        window_test::PollPause();
    }
}

std::string ConsoleMachine::KernelLog() const
{
    const std::string log = ReadFile(directory_ + "/kernel.log");
    const std::size_t keep = 4000;
    return log.size() > keep ? log.substr(log.size() - keep) : log;
}

} // namespace console_test
