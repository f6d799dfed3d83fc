#pragma once

#include "runtime/Canvas.h"

#include <optional>
#include <string>

namespace runtime {

// The screen the console shows, as the console host uses it: a DRM device's connector
// (KmsScreen), or the kernel's frame-buffer device where the firmware's frame buffer is all
// the machine has (FrameBufferScreen).
class ConsoleScreen {
public:
    virtual ~ConsoleScreen() = default;

    // The memory the form draws in; valid until the screen changes size or is closed.
    [[nodiscard]] virtual Canvas View() const = 0;
    [[nodiscard]] virtual int Width() const = 0;
    [[nodiscard]] virtual int Height() const = 0;
    // Twips per pixel from the monitor's size, 15 (96 dpi) when it gives none worth believing.
    [[nodiscard]] virtual float TwipsPerPixel() const = 0;

    // The screen taken for the canvas: the first time, and again after a switch back.
    [[nodiscard]] virtual std::optional<std::string> Show() = 0;
    // What the canvas holds now, on the glass.
    virtual void Flush() = 0;
    // What the screen showed before the program (the console's own frame), back on it.
    virtual void Restore() = 0;
    // Another terminal is in front, and the screen is left to it; Resume takes it back.
    virtual void Suspend() { }
    virtual void Resume() { }

    // Readable when the screen may have changed while the program runs (a monitor's new mode);
    // -1 when it cannot change.
    [[nodiscard]] virtual int ChangeFd() const { return -1; }
    // Reads what ChangeFd has, and looks at a change told while the screen was suspended; true
    // when the screen has a new size, and so a new canvas.
    [[nodiscard]] virtual bool FollowChange() { return false; }
};

}
