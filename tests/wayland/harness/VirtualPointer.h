#pragma once
// A pointer device of the test's own, through wlr-virtual-pointer: while it exists the seat has a
// pointer, as a desktop with a mouse has; its moves and buttons reach clients as a mouse's do.

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace wayland_test {

class VirtualPointer {
public:
    // Plugs a pointer into the compositor at socketPath, over a layout of the given logical size.
    // Throws std::runtime_error if it cannot.
    VirtualPointer(const std::string& socketPath, int layoutWidth, int layoutHeight);
    ~VirtualPointer(); // unplugs it
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    // Each returns once the compositor has taken the event.
    testing::AssertionResult MoveTo(int logicalX, int logicalY);
    testing::AssertionResult Press(int button); // 1 left, 2 middle, 3 right
    testing::AssertionResult Release(int button);
    testing::AssertionResult Click(int button = 1);

    // Unplugs the pointer, or plugs it in again. While it is out the seat has no pointer.
    testing::AssertionResult Unplug();
    testing::AssertionResult PlugIn();

    struct Connection;

private:
    testing::AssertionResult Button(int button, bool pressed);

    std::unique_ptr<Connection> connection_;
    int layoutWidth_;
    int layoutHeight_;
};

} // namespace wayland_test
