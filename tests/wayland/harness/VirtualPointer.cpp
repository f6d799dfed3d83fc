#include "harness/VirtualPointer.h"

#include "wlr-virtual-pointer-unstable-v1-client.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace wayland_test {

struct VirtualPointer::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;

    ~Connection()
    {
        if (pointer)
            zwlr_virtual_pointer_v1_destroy(pointer);
        if (manager)
            zwlr_virtual_pointer_manager_v1_destroy(manager);
        if (registry)
            wl_registry_destroy(registry);
        if (display) {
            wl_display_roundtrip(display);
            wl_display_disconnect(display);
        }
    }

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
    {
        if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
            static_cast<Connection*>(data)->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, std::uint32_t) { }

    testing::AssertionResult Sync()
    {
        if (wl_display_roundtrip(display) < 0)
            return testing::AssertionFailure() << "the compositor dropped the virtual pointer's connection";
        return testing::AssertionSuccess();
    }
};

namespace {

const wl_registry_listener registryListener = {
    VirtualPointer::Connection::Global,
    VirtualPointer::Connection::GlobalRemove,
};

std::uint32_t NowMs()
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

VirtualPointer::VirtualPointer(const std::string& socketPath, int layoutWidth, int layoutHeight)
    : connection_(std::make_unique<Connection>())
    , layoutWidth_(layoutWidth)
    , layoutHeight_(layoutHeight)
{
    connection_->display = wl_display_connect(socketPath.c_str());
    if (!connection_->display)
        throw std::runtime_error("cannot connect to the compositor at " + socketPath);
    connection_->registry = wl_display_get_registry(connection_->display);
    wl_registry_add_listener(connection_->registry, &registryListener, connection_.get());
    wl_display_roundtrip(connection_->display);
    if (!connection_->manager)
        throw std::runtime_error("the compositor offers no wlr-virtual-pointer");
    if (auto plugged = PlugIn(); !plugged)
        throw std::runtime_error(plugged.message());
}

testing::AssertionResult VirtualPointer::PlugIn()
{
    if (connection_->pointer)
        return testing::AssertionFailure() << "the virtual pointer is plugged in already";
    connection_->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(connection_->manager, nullptr);
    if (!connection_->Sync())
        return testing::AssertionFailure() << "the compositor refused a virtual pointer";
    return testing::AssertionSuccess();
}

testing::AssertionResult VirtualPointer::Unplug()
{
    if (!connection_->pointer)
        return testing::AssertionFailure() << "the virtual pointer is out already";
    zwlr_virtual_pointer_v1_destroy(connection_->pointer);
    connection_->pointer = nullptr;
    return connection_->Sync();
}

VirtualPointer::~VirtualPointer() = default;

testing::AssertionResult VirtualPointer::MoveTo(int logicalX, int logicalY)
{
    if (!connection_->pointer)
        return testing::AssertionFailure() << "the virtual pointer is unplugged";
    zwlr_virtual_pointer_v1_motion_absolute(connection_->pointer, NowMs(), static_cast<std::uint32_t>(logicalX),
        static_cast<std::uint32_t>(logicalY), static_cast<std::uint32_t>(layoutWidth_),
        static_cast<std::uint32_t>(layoutHeight_));
    zwlr_virtual_pointer_v1_frame(connection_->pointer);
    return connection_->Sync();
}

testing::AssertionResult VirtualPointer::Button(int button, bool pressed)
{
    static constexpr std::uint32_t codes[] = { BTN_LEFT, BTN_MIDDLE, BTN_RIGHT };
    if (button < 1 || button > 3)
        return testing::AssertionFailure() << "no pointer button " << button;
    if (!connection_->pointer)
        return testing::AssertionFailure() << "the virtual pointer is unplugged";
    zwlr_virtual_pointer_v1_button(connection_->pointer, NowMs(), codes[button - 1],
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(connection_->pointer);
    return connection_->Sync();
}

testing::AssertionResult VirtualPointer::Press(int button) { return Button(button, true); }

testing::AssertionResult VirtualPointer::Release(int button) { return Button(button, false); }

testing::AssertionResult VirtualPointer::Click(int button)
{
    if (auto pressed = Press(button); !pressed)
        return pressed;
    return Release(button);
}

} // namespace wayland_test
