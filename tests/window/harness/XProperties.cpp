#include "harness/XProperties.h"

#include <memory>

namespace window_test {

std::optional<std::vector<unsigned long>> Property32(
    Display* display, Window window, Atom property, Atom type, long most)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(
                          display, window, property, 0, most, False, type, &actual, &format, &count, &remaining, &data)
        == Success;
    const std::unique_ptr<unsigned char, FreeX> owned(data);
    if (!read || actual == None || (type != AnyPropertyType && actual != type) || format != 32)
        return std::nullopt;
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    return data ? std::vector<unsigned long>(items, items + count) : std::vector<unsigned long> {};
}

std::optional<unsigned long> Property32Item(Display* display, Window window, Atom property, Atom type)
{
    const auto items = Property32(display, window, property, type, 1);
    if (!items || items->size() != 1)
        return std::nullopt;
    return items->front();
}

std::optional<WindowTree> QueryTree(Display* display, Window window)
{
    Window root = None;
    WindowTree tree;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &tree.parent, &children, &count))
        return std::nullopt;
    const std::unique_ptr<Window, FreeX> owned(children);
    if (children)
        tree.children.assign(children, children + count);
    return tree;
}

} // namespace window_test
