#pragma once
// The test's own connection to the X server: it reads the screen back, sends real input through
// XTest and asks XFixes what the pointer looks like.

#include "harness/Deadline.h"
#include "harness/ScreenImage.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

namespace window_test {

// The root window's colour, which the client sets when it connects: what the screen shows where no
// window covers it, chosen to be none of the colours the program draws.
inline constexpr Rgb bareRootColour = 0x3C5A78;

enum class Holding { Nothing, Shift };

struct TopLevelWindow {
    Window id = 0;
    int x = 0, y = 0, width = 0, height = 0, border_width = 0;
    bool override_redirect = false;
};

class XClient {
public:
    // Connects, retrying until the timeout, and paints the root window bareRootColour. Throws std::runtime_error if it
    // cannot, or if the server lacks XTest or XFixes.
    explicit XClient(const std::string& display_name, milliseconds timeout = patience);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    [[nodiscard]] Display* Raw() const { return display_; }
    [[nodiscard]] ScreenSize Size() const;

    // The whole root window as a user sees it, windows on it included; where the default visual
    // is not TrueColor, through the colour map the server has installed.
    [[nodiscard]] ScreenImage CaptureScreen();
    // Polls the screen until check passes; on timeout, says why the last capture failed it. If
    // going is given, it is asked after each capture, and the wait fails at once when it fails.
    testing::AssertionResult WaitForScreen(const ScreenCheck& check, milliseconds timeout = patience,
        const std::function<testing::AssertionResult()>& going = {});

    // Every input call returns once the server has handled it (the program may not have yet).
    void PressKey(KeySym key);
    void ReleaseKey(KeySym key);
    void TapKey(KeySym key, Holding held = Holding::Nothing); // press and release, inside Shift if asked
    void PressButton(unsigned button);                        // X numbering: 1 left, 2 middle, 3 right
    void ReleaseButton(unsigned button);
    void ClickButton(unsigned button);
    // A key by its place on the keyboard, whatever the keymap makes it type.
    void TapKeyCode(KeyCode code);
    void MovePointer(int x, int y);

    // True if the pointer image the server shows now has no visible pixel (all alpha 0).
    [[nodiscard]] bool PointerImageIsBlank();

    // Mapped children of the root window, i.e. the windows a user could see.
    [[nodiscard]] std::vector<TopLevelWindow> MappedTopLevelWindows();

private:
    void FakeKey(KeySym key, bool press);

    Display* display_ = nullptr;
};

} // namespace window_test
