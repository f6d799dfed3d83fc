#include "harness/KeyboardDevice.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace wayland_test {

namespace {

// The two interfaces of the virtual-keyboard protocol, described for libwayland by hand: Debian
// ships no XML for it. Only requests; the compositor sends no events on them.
extern const wl_interface virtualKeyboardInterface;

const wl_interface* createTypes[] = { &wl_seat_interface, &virtualKeyboardInterface };
const wl_message managerRequests[] = { { "create_virtual_keyboard", "on", createTypes } };
const wl_interface virtualKeyboardManagerInterface
    = { "zwp_virtual_keyboard_manager_v1", 1, 1, managerRequests, 0, nullptr };

const wl_interface* noTypes[] = { nullptr, nullptr, nullptr, nullptr };
const wl_message keyboardRequests[] = {
    { "keymap", "uhu", noTypes },
    { "key", "uuu", noTypes },
    { "modifiers", "uuuu", noTypes },
    { "destroy", "", noTypes },
};
const wl_interface virtualKeyboardInterface = { "zwp_virtual_keyboard_v1", 1, 4, keyboardRequests, 0, nullptr };

enum KeyboardRequest : std::uint32_t { keymapRequest, keyRequest, modifiersRequest, destroyRequest };

constexpr std::uint32_t keymapFormatXkbV1 = 1; // wl_keyboard's keymap_format.xkb_v1

std::uint32_t NowMs()
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The default "us" keymap as text, with its closing NUL, in a file the compositor can map.
int KeymapFile(std::uint32_t& size)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const xkb_rule_names names { "evdev", "pc105", "us", "", "" };
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    if (!text)
        throw std::runtime_error("xkbcommon cannot compile the us keymap");
    size = static_cast<std::uint32_t>(std::strlen(text) + 1);
    const int fd = memfd_create("bench-keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written)
        throw std::runtime_error("cannot write the keymap for the compositor");
    return fd;
}

}

struct KeyboardDevice::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
    wl_proxy* keyboard = nullptr;

    ~Connection()
    {
        if (keyboard)
            wl_proxy_marshal_flags(keyboard, destroyRequest, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
        if (manager)
            wl_proxy_destroy(manager);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display) {
            wl_display_roundtrip(display);
            wl_display_disconnect(display);
        }
    }

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
    {
        auto* self = static_cast<Connection*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, virtualKeyboardManagerInterface.name) == 0)
            self->manager
                = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &virtualKeyboardManagerInterface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, std::uint32_t) { }
};

namespace {

const wl_registry_listener registryListener = {
    KeyboardDevice::Connection::Global,
    KeyboardDevice::Connection::GlobalRemove,
};

}

KeyboardDevice::KeyboardDevice(const std::string& socketPath)
    : connection_(std::make_unique<Connection>())
{
    connection_->display = wl_display_connect(socketPath.c_str());
    if (!connection_->display)
        throw std::runtime_error("cannot connect to the compositor at " + socketPath);
    connection_->registry = wl_display_get_registry(connection_->display);
    wl_registry_add_listener(connection_->registry, &registryListener, connection_.get());
    wl_display_roundtrip(connection_->display);
    if (!connection_->seat || !connection_->manager)
        throw std::runtime_error("the compositor offers no seat or no virtual keyboards");
    connection_->keyboard
        = wl_proxy_marshal_flags(connection_->manager, 0, &virtualKeyboardInterface, 1, 0, connection_->seat, nullptr);
    std::uint32_t size = 0;
    const int keymap = KeymapFile(size);
    wl_proxy_marshal_flags(connection_->keyboard, keymapRequest, nullptr, 1, 0, keymapFormatXkbV1, keymap, size);
    const int sent = wl_display_roundtrip(connection_->display);
    close(keymap);
    if (sent < 0)
        throw std::runtime_error("the compositor refused the virtual keyboard");
}

KeyboardDevice::~KeyboardDevice() = default;

void KeyboardDevice::Key(int keyCode, bool pressed)
{
    wl_proxy_marshal_flags(connection_->keyboard, keyRequest, nullptr, 1, 0, NowMs(),
        static_cast<std::uint32_t>(keyCode), pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // In a burst the socket fills faster than the compositor reads it: wait until it takes more,
    // so that no key is ever lost on the way.
    while (wl_display_flush(connection_->display) < 0) {
        if (errno != EAGAIN)
            throw std::runtime_error("the compositor dropped the virtual keyboard");
        pollfd writable { wl_display_get_fd(connection_->display), POLLOUT, 0 };
        if (poll(&writable, 1, -1) < 0 && errno != EINTR)
            throw std::runtime_error("cannot wait for the compositor to read the keys");
    }
}

void KeyboardDevice::Press(int keyCode) { Key(keyCode, true); }

void KeyboardDevice::Release(int keyCode) { Key(keyCode, false); }

}
