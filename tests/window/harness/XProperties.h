#pragma once
// What the X server says of a window, taken from Xlib and freed in one place: the items of a
// property, and the window's place in the tree.

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace window_test {

// Frees what Xlib handed over, for a std::unique_ptr.
struct FreeX {
    void operator()(void* data) const { XFree(data); }
};

// The items of window's property of that type (AnyPropertyType: whichever it has), at most
// `most` of them; 32-bit items, as the longs Xlib hands them over in. nullopt if the window has
// no such property of that type, or one of other items.
[[nodiscard]] std::optional<std::vector<unsigned long>> Property32(
    Display* display, Window window, Atom property, Atom type, long most);
// The one item of such a property (a window, a number), if it has exactly one.
[[nodiscard]] std::optional<unsigned long> Property32Item(Display* display, Window window, Atom property, Atom type);

struct WindowTree {
    Window parent = None;
    std::vector<Window> children; // the lowest first
};
// nullopt if the window is gone.
[[nodiscard]] std::optional<WindowTree> QueryTree(Display* display, Window window);

} // namespace window_test
