// The floor of the Wayland end-to-end measure: about the least a Wayland client can do to show
// the test's screens. One full-screen xdg toplevel, two wl_shm buffers of the output's device
// size (the configured size times the output's whole scale), each screen written into a free
// one: the solid screens word by word, the pattern drawn row by row. A configure that keeps the
// size is answered with a commit alone.
// Space or a left press steps on, Escape or a right press ends it, the pointer is hidden on
// every enter. It reads every event waiting before it draws, and draws the newest screen once;
// when both buffers are held it draws nothing, and puts the newest screen up as soon as one
// comes back: it never waits inside the compositor's events. No keymap is read (the
// keys are Linux key codes), no fractional scale, no checks beyond what it needs to run on the
// bench's own compositor: it is a yardstick, not a product.

#include "support/ExpectedScreen.h"

#include "xdg-shell-client.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;
};

struct Floor {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;
    wl_surface* surface = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    int scale = 1;
    int modeWidth = 0; // the output's current mode, in device pixels
    int modeHeight = 0;
    int configuredWidth = 0;
    int configuredHeight = 0;
    int width = 0; // the buffers', in device pixels
    int height = 0;
    bool configured = false;
    bool running = true;
    bool dirty = false; // a screen is due that no buffer shows yet
    std::size_t position = 0;
    Buffer buffers[2];
    void* memory = nullptr;
    std::size_t memoryBytes = 0;
    std::vector<std::uint32_t> row; // one row of the pattern
};

const runtime::PixelFormat xrgb {}; // XRGB8888: red at 16, green at 8, blue at 0

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "displaytest_wayland_floor: %s\n", what);
    std::exit(1);
}

void OnBufferRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
const wl_buffer_listener bufferListener { .release = OnBufferRelease };

void MakeBuffers(Floor& floor)
{
    for (Buffer& buffer : floor.buffers) {
        if (buffer.buffer)
            wl_buffer_destroy(buffer.buffer);
        buffer = {};
    }
    if (floor.memory)
        munmap(floor.memory, floor.memoryBytes);
    const std::size_t frameBytes = static_cast<std::size_t>(floor.width) * static_cast<std::size_t>(floor.height) * 4;
    floor.memoryBytes = frameBytes * 2;
    const int fd = memfd_create("floor-frames", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(floor.memoryBytes)) != 0)
        Fail("no shared memory for the frames");
    floor.memory = mmap(nullptr, floor.memoryBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (floor.memory == MAP_FAILED)
        Fail("cannot map the frames");
    wl_shm_pool* pool = wl_shm_create_pool(floor.shm, fd, static_cast<std::int32_t>(floor.memoryBytes));
    for (int i = 0; i < 2; ++i) {
        Buffer& buffer = floor.buffers[i];
        buffer.buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(frameBytes) * i, floor.width,
            floor.height, floor.width * 4, WL_SHM_FORMAT_XRGB8888);
        buffer.pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(floor.memory) + frameBytes * i);
        wl_buffer_add_listener(buffer.buffer, &bufferListener, &buffer);
    }
    wl_shm_pool_destroy(pool);
    close(fd);
}

// Puts the current screen up if a buffer is free; otherwise it stays due.
void Show(Floor& floor)
{
    if (!floor.configured || floor.width <= 0)
        return;
    Buffer* free = nullptr;
    for (Buffer& buffer : floor.buffers)
        if (!buffer.busy)
            free = &buffer;
    if (!free)
        return;
    const std::size_t count = static_cast<std::size_t>(floor.width) * static_cast<std::size_t>(floor.height);
    const model::RingScreen& screen = model::ring[floor.position];
    if (screen.pattern) {
        // Drawn straight into the buffer, row by row: no frame-sized memory besides the buffers.
        const model::ExpectedScreen drawn = model::ExpectedScreen::Pattern({ floor.width, floor.height });
        std::vector<std::uint32_t>& row = floor.row;
        for (int y = 0; y < floor.height; ++y) {
            drawn.Row(y, floor.width, xrgb, row);
            std::memcpy(free->pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(floor.width), row.data(),
                static_cast<std::size_t>(floor.width) * 4);
        }
    } else {
        std::fill_n(free->pixels, count, 0xFF000000u | xrgb.Encode(screen.ground));
    }
    wl_surface_set_buffer_scale(floor.surface, floor.scale);
    wl_surface_attach(floor.surface, free->buffer, 0, 0);
    wl_surface_damage_buffer(floor.surface, 0, 0, floor.width, floor.height);
    wl_surface_commit(floor.surface);
    free->busy = true;
    floor.dirty = false;
}

void Advance(Floor& floor)
{
    floor.position = (floor.position + 1) % model::ring.size();
    floor.dirty = true;
}

void OnPing(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener shellListener { .ping = OnPing };

void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*)
{
    auto& floor = *static_cast<Floor*>(data);
    floor.configuredWidth = width;
    floor.configuredHeight = height;
}
void OnToplevelClose(void* data, xdg_toplevel*) { static_cast<Floor*>(data)->running = false; }
// Bound at version 1, so the later events never come.
const xdg_toplevel_listener toplevelListener {
    .configure = OnToplevelConfigure, .close = OnToplevelClose, .configure_bounds = nullptr, .wm_capabilities = nullptr
};

void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial)
{
    auto& floor = *static_cast<Floor*>(data);
    xdg_surface_ack_configure(surface, serial);
    // No size yet (sway maps a window only once it has a buffer, and makes it full screen
    // after): the output's own, which the full-screen size will be.
    const bool sized = floor.configuredWidth > 0 && floor.configuredHeight > 0;
    const int width = sized ? floor.configuredWidth * floor.scale : floor.modeWidth;
    const int height = sized ? floor.configuredHeight * floor.scale : floor.modeHeight;
    if (width <= 0 || height <= 0)
        Fail("neither the compositor nor the output gave a size");
    const bool shownAlready = floor.configured;
    floor.configured = true;
    if (width != floor.width || height != floor.height) {
        floor.width = width;
        floor.height = height;
        MakeBuffers(floor);
        floor.dirty = true;
    } else if (shownAlready) {
        // The frame up is of the size asked for: the configure is answered at once, with no new
        // frame (sway applies a full-screen change once the window commits after acknowledging it).
        wl_surface_commit(floor.surface);
    } else {
        floor.dirty = true;
    }
}
const xdg_surface_listener surfaceListener { .configure = OnSurfaceConfigure };

void OnKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
void OnKeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) { }
void OnKeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) { }
void OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state)
{
    auto& floor = *static_cast<Floor*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED)
        return;
    if (key == KEY_SPACE)
        Advance(floor);
    else if (key == KEY_ESC)
        floor.running = false;
}
void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { }
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) { }
const wl_keyboard_listener keyboardListener { .keymap = OnKeymap,
    .enter = OnKeyboardEnter,
    .leave = OnKeyboardLeave,
    .key = OnKey,
    .modifiers = OnModifiers,
    .repeat_info = OnRepeatInfo };

void OnPointerEnter(void*, wl_pointer* pointer, std::uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t)
{
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void OnPointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) { }
void OnPointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) { }
void OnPointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state)
{
    auto& floor = *static_cast<Floor*>(data);
    if (state != WL_POINTER_BUTTON_STATE_PRESSED)
        return;
    if (button == BTN_LEFT)
        Advance(floor);
    else if (button == BTN_RIGHT)
        floor.running = false;
}
void OnPointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) { }
const wl_pointer_listener pointerListener {
    .enter = OnPointerEnter,
    .leave = OnPointerLeave,
    .motion = OnPointerMotion,
    .button = OnPointerButton,
    .axis = OnPointerAxis,
    .frame = nullptr,
    .axis_source = nullptr,
    .axis_stop = nullptr,
    .axis_discrete = nullptr,
    .axis_value120 = nullptr,
};

void OnCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto& floor = *static_cast<Floor*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !floor.keyboard) {
        floor.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(floor.keyboard, &keyboardListener, &floor);
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !floor.pointer) {
        floor.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(floor.pointer, &pointerListener, &floor);
    }
}
void OnSeatName(void*, wl_seat*, const char*) { }
const wl_seat_listener seatListener { .capabilities = OnCapabilities, .name = OnSeatName };

void OnGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
    const char*, std::int32_t)
{
}
void OnMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t)
{
    auto& floor = *static_cast<Floor*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        floor.modeWidth = width;
        floor.modeHeight = height;
    }
}
void OnOutputDone(void*, wl_output*) { }
void OnScale(void* data, wl_output*, std::int32_t factor) { static_cast<Floor*>(data)->scale = std::max(1, factor); }
const wl_output_listener outputListener { .geometry = OnGeometry,
    .mode = OnMode,
    .done = OnOutputDone,
    .scale = OnScale,
    .name = nullptr,
    .description = nullptr };

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto& floor = *static_cast<Floor*>(data);
    const std::string_view what = interface;
    if (what == wl_compositor_interface.name)
        floor.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (what == wl_shm_interface.name)
        floor.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (what == xdg_wm_base_interface.name) {
        floor.shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(floor.shell, &shellListener, &floor);
    } else if (what == wl_seat_interface.name && !floor.seat) {
        floor.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(floor.seat, &seatListener, &floor);
    } else if (what == wl_output_interface.name && !floor.output) {
        floor.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        wl_output_add_listener(floor.output, &outputListener, &floor);
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) { }
const wl_registry_listener registryListener { .global = OnGlobal, .global_remove = OnGlobalRemove };

}

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        Fail("cannot connect to the compositor");
    Floor floor;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &floor);
    if (wl_display_roundtrip(display) < 0 || !floor.compositor || !floor.shm || !floor.shell)
        Fail("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
    wl_display_roundtrip(display); // the output's scale

    floor.surface = wl_compositor_create_surface(floor.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(floor.shell, floor.surface);
    xdg_surface_add_listener(surface, &surfaceListener, &floor);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, &floor);
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    wl_surface_commit(floor.surface);

    // Every event waiting is read and handled before anything is drawn, so that a flood of keys
    // never fills the compositor's side of the socket (sway drops a client that lets it fill);
    // then the newest screen goes up, once, if a buffer is free. A buffer that comes back while a
    // screen is due shows it.
    const int fd = wl_display_get_fd(display);
    int status = 0;
    const auto broke = [&] {
        std::fprintf(stderr, "displaytest_wayland_floor: the connection to the compositor broke\n");
        status = 1;
    };
    while (floor.running) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                break;
        }
        wl_display_flush(display);
        const bool canShow = floor.dirty && floor.configured && (!floor.buffers[0].busy || !floor.buffers[1].busy);
        pollfd readable { fd, POLLIN, 0 };
        if (poll(&readable, 1, canShow ? 0 : -1) > 0) {
            if (wl_display_read_events(display) < 0) {
                broke();
                break;
            }
        } else {
            wl_display_cancel_read(display);
            if (canShow)
                Show(floor);
        }
        if (wl_display_dispatch_pending(display) < 0) {
            broke();
            break;
        }
    }
    wl_display_disconnect(display);
    return status;
}
