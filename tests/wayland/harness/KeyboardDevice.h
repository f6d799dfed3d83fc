#pragma once
// One keyboard that stays plugged into the compositor, as a desktop's own does, through the
// virtual-keyboard protocol: its keymap is sent once, so each key reaches the program under
// test as a key and nothing more (wtype's keyboard of its own per call brings a new keymap
// with every key, which the program has to compile before it sees the key).

#include <memory>
#include <string>

namespace wayland_test {

class KeyboardDevice {
public:
    // Plugs a keyboard with the "us" layout into the compositor at socketPath. Throws
    // std::runtime_error if the compositor offers no virtual keyboards.
    explicit KeyboardDevice(const std::string& socketPath);
    ~KeyboardDevice();
    KeyboardDevice(const KeyboardDevice&) = delete;
    KeyboardDevice& operator=(const KeyboardDevice&) = delete;

    // Sends the key's press or release (a Linux input key code, e.g. KEY_SPACE) and returns once
    // it has left for the compositor.
    void Press(int keyCode);
    void Release(int keyCode);

    struct Connection;

private:
    void Key(int keyCode, bool pressed);

    std::unique_ptr<Connection> connection_;
};

}
