#pragma once
// A virtual machine with a text console on an emulated display (QEMU under software
// emulation), driven from outside as a user would: keys and mouse buttons through QEMU's
// input, the screen read back with its screendump. Inside, the guest's init answers shell
// commands on a second serial port, for what the outside cannot see (exit status, stderr).

#include "harness/ChildProcess.h"
#include "harness/Deadline.h"
#include "harness/RfbViewer.h"
#include "harness/ScreenImage.h"

#include <memory>
#include <string>
#include <vector>

namespace console_test {

using window_test::milliseconds;
using window_test::ScreenCheck;
using window_test::ScreenImage;
using window_test::ScreenSize;

enum class Display {
    Bochs,
    VirtioGpu,
    // UEFI firmware (OVMF) and a display with no DRM driver in the guest: the console runs on
    // the frame buffer the firmware set up (efifb), and the guest has no /dev/dri.
    Ramfb,
    StdVgaWithoutDriver, // std VGA with its DRM driver (bochs) kept from loading
    // std VGA, its DRM driver kept from loading, on BIOS firmware: the kernel sets a VESA mode
    // at boot (vga=) and the console runs on vesafb, at 16 or 24 bits a pixel.
    Vesa,
};

struct MachineSetup {
    Display display = Display::Bochs;
    // The size the display is made with; the firmware picks it on the UEFI frame-buffer
    // displays, where the machine reads it back once booted.
    ScreenSize size { 1024, 768 };
    int processors = 1;
    // The folder of the image booted (kernel/ and initramfs.cpio, whose init answers on the
    // second serial port as the console image's does); empty for the console image.
    std::string image {};
    int vesaBitsPerPixel = 16; // Vesa only: 16 or 24, at 1024x768
    // VirtioGpu only: a VNC client of the display's, which can ask for another size while the
    // machine runs (AskForSize).
    bool resizable = false;
    // More of the kernel's command line (video=, consoleblank=); with video= the console's size
    // is read back once booted.
    std::string kernelArguments {};
    // Bochs only: a second bochs display of the same size beside the first, and the console on
    // it (fbcon=map:1): Screen, and the console's state, are then the second's.
    bool consoleOnSecondDisplay = false;
};
std::string Describe(const MachineSetup& setup); // "bochs 1024x768"
std::string TestName(const MachineSetup& setup); // "bochs_1024x768"
// Whether the guest has a DRM device, or only the firmware's frame buffer.
bool HasDrmDevice(Display display);

struct GuestResult {
    int status = -1;
    std::string output;
};

// How long a booting or busy emulated machine may take for one step (a boot, a command, a
// screen to show) before it counts as hung. A machine that has ended (a kernel panic, its init
// gone) is told at once, not after this.
inline constexpr milliseconds guestPatience { 120'000 };
// How long a program started in the machine may take to start, or to end once told to.
inline constexpr milliseconds programPatience { 30'000 };
// A patience as the whole seconds the guest's shell helpers (started, ended, gone) take.
inline std::string GuestSeconds(milliseconds patience) { return std::to_string((patience.count() + 999) / 1000); }

class ConsoleMachine {
public:
    // Boots the image that the console_vm_image test made; throws std::runtime_error with the
    // reason (and the kernel's log) if the machine does not come up.
    explicit ConsoleMachine(const MachineSetup& setup);
    ~ConsoleMachine();
    ConsoleMachine(const ConsoleMachine&) = delete;
    ConsoleMachine& operator=(const ConsoleMachine&) = delete;

    [[nodiscard]] const MachineSetup& Setup() const { return setup_; }
    // The display's size as the guest has it.
    [[nodiscard]] ScreenSize Size() const { return setup_.size; }
    // The DRM device the console shows on: /dev/dri/card0, or card1 with the console on a
    // second display.
    [[nodiscard]] std::string ConsoleCard() const;

    // Runs one shell command line in the guest (not on its console) and returns its output.
    GuestResult Run(const std::string& command, milliseconds timeout = guestPatience);

    // QEMU's key names ("esc", "spc", "a"), pressed together and released.
    void PressKeys(const std::vector<std::string>& keys);
    // Types text of lower-case letters, digits, spaces and newlines, key by key.
    void Type(const std::string& text);
    // Plug a second keyboard or mouse in while the machine runs (virtio). PressKeys and
    // MouseButton never reach them; PressKeysOnPluggedKeyboard and ClickOnPluggedMouse reach
    // only them.
    void PlugKeyboard();
    void PlugMouse();
    void PressKeysOnPluggedKeyboard(const std::vector<std::string>& keys);
    void ClickOnPluggedMouse(const std::string& button);
    // button: "left", "right" or "middle".
    void MouseButton(const std::string& button, bool down);
    // Moves the mouse by dx, dy counts, as a hand on a relative mouse would.
    void MoveMouse(int dx, int dy);

    // As the display's VNC client asks when its window is resized (SetDesktopSize): the guest's
    // connector then offers that size as its mode, and the kernel tells of the change.
    void AskForSize(ScreenSize size);

    [[nodiscard]] ScreenImage Screen();
    // The display the console is not on, with the console on a second display.
    [[nodiscard]] ScreenImage OtherScreen();
    testing::AssertionResult WaitForScreen(const ScreenCheck& check, milliseconds timeout = guestPatience);

    // The last lines the kernel wrote on its console, for failure messages.
    [[nodiscard]] std::string KernelLog() const;

private:
    // Powers the machine off (QEMU stopped if it does not end) and removes its folder.
    void Shutdown();
    std::string Qmp(const std::string& command);
    ScreenImage ScreenOf(const std::string& device);
    void Send(int fd, const std::string& text);
    std::string ReadLine(int fd, std::string& buffer, const window_test::Deadline& deadline);

    MachineSetup setup_;
    std::string directory_;
    std::unique_ptr<window_test::ChildProcess> qemu_;
    int qmp_ = -1;
    int control_ = -1;
    std::unique_ptr<window_test::RfbViewer> vnc_; // from the first AskForSize on
    std::string qmpBuffer_;
    std::string controlBuffer_;
};

} // namespace console_test
