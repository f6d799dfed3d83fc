#include "bench/wayland/FrameWatch.h"

#include "support/ExpectedScreen.h"

#include "wlr-screencopy-unstable-v1-client.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// What the compositor said about one copy.
struct Copy {
    zwlr_screencopy_frame_v1* frame = nullptr;
    std::uint32_t format = 0;
    int stride = 0;
    std::uint32_t flags = 0;
    bool described = false;
    bool ready = false;
    bool failed = false;
    FrameWatch::Clock::time_point when {};
};

void OnBuffer(
    void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t, std::uint32_t, std::uint32_t stride)
{
    auto& copy = *static_cast<Copy*>(data);
    copy.format = format;
    copy.stride = static_cast<int>(stride);
}
void OnFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) { static_cast<Copy*>(data)->flags = flags; }
void OnReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t secondsHigh, std::uint32_t secondsLow,
    std::uint32_t nanoseconds)
{
    auto& copy = *static_cast<Copy*>(data);
    // The time the compositor composed the frame, on the monotonic clock (wlroots').
    const auto seconds = static_cast<std::int64_t>((static_cast<std::uint64_t>(secondsHigh) << 32) | secondsLow);
    copy.when = FrameWatch::Clock::time_point(std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds));
    copy.ready = true;
}
void OnFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->failed = true; }
void OnDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { }
void OnDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) { }
void OnBufferDone(void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->described = true; }
const zwlr_screencopy_frame_v1_listener copyListener
    = { OnBuffer, OnFlags, OnReady, OnFailed, OnDamage, OnDmabuf, OnBufferDone };

}

struct FrameWatch::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_output* output = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    int width = 0;
    int height = 0;
    // Two buffers: the next frame is copied into one while the last is compared in the other.
    struct Target {
        wl_buffer* buffer = nullptr;
        std::uint32_t* words = nullptr;
    };
    Target targets[2];
    std::size_t targetBytes = 0;
    int next = 0; // the target the pending copy goes into
    std::unique_ptr<Copy> pending;
    std::vector<std::uint32_t> pattern; // the pattern as 0xRRGGBB words, for the whole output

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
    {
        auto& self = *static_cast<Connection*>(data);
        if (std::strcmp(interface, wl_shm_interface.name) == 0)
            self.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0)
            self.screencopy = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 3));
        else if (std::strcmp(interface, wl_output_interface.name) == 0 && !self.output)
            self.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, std::uint32_t) { }

    void Fail(const char* what) const
    {
        throw std::runtime_error(std::string("frame watch: ") + what + ": " + std::strerror(errno));
    }

    // Reads events until `done` or `timeout`; false on the timeout.
    template <typename Done> bool DispatchUntil(Done done, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            if (wl_display_dispatch_pending(display) < 0)
                Fail("the connection broke");
            if (done())
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() < 0)
                return false;
            while (wl_display_prepare_read(display) != 0)
                wl_display_dispatch_pending(display);
            wl_display_flush(display);
            pollfd readable { wl_display_get_fd(display), POLLIN, 0 };
            if (poll(&readable, 1, static_cast<int>(left.count()) + 1) > 0) {
                if (wl_display_read_events(display) < 0)
                    Fail("the connection broke");
            } else {
                wl_display_cancel_read(display);
            }
        }
    }

    // Asks for the next frame composed (withDamage), or for what is up now, into the next target.
    void Ask(bool withDamage)
    {
        if (pending)
            zwlr_screencopy_frame_v1_destroy(pending->frame);
        pending = std::make_unique<Copy>();
        pending->frame = zwlr_screencopy_manager_v1_capture_output(screencopy, 0, output);
        zwlr_screencopy_frame_v1_add_listener(pending->frame, &copyListener, pending.get());
        Copy& copy = *pending;
        if (!DispatchUntil([&] { return copy.described || copy.failed; }, std::chrono::milliseconds(10'000)))
            throw std::runtime_error("frame watch: the compositor did not describe a copy");
        if (copy.failed)
            throw std::runtime_error("frame watch: the compositor refused a copy");
        if (!targets[0].buffer)
            MakeTargets(copy);
        if (withDamage)
            zwlr_screencopy_frame_v1_copy_with_damage(copy.frame, targets[next].buffer);
        else
            zwlr_screencopy_frame_v1_copy(copy.frame, targets[next].buffer);
        wl_display_flush(display);
    }

    void MakeTargets(const Copy& copy)
    {
        targetBytes = static_cast<std::size_t>(copy.stride) * static_cast<std::size_t>(height);
        const int fd = memfd_create("frame-watch", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(targetBytes * 2)) != 0)
            Fail("memory for the copies");
        void* memory = mmap(nullptr, targetBytes * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED)
            Fail("memory for the copies");
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(targetBytes * 2));
        close(fd);
        for (int i = 0; i < 2; ++i) {
            targets[i].buffer = wl_shm_pool_create_buffer(
                pool, static_cast<std::int32_t>(targetBytes) * i, width, height, copy.stride, copy.format);
            targets[i].words = reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory) + targetBytes * i);
        }
        wl_shm_pool_destroy(pool);
    }

    [[nodiscard]] bool Shows(const Copy& copy, const std::uint32_t* words, const model::RingScreen& screen)
    {
        const bool swapped = copy.format == WL_SHM_FORMAT_XBGR8888 || copy.format == WL_SHM_FORMAT_ABGR8888;
        const bool upsideDown = copy.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
        const std::uint32_t ground = (std::uint32_t { screen.ground.red } << 16)
            | (std::uint32_t { screen.ground.green } << 8) | screen.ground.blue;
        if (screen.pattern && pattern.empty()) {
            const model::ExpectedScreen drawn = model::ExpectedScreen::Pattern({ width, height });
            const runtime::PixelFormat xrgb {};
            std::vector<std::uint32_t> row;
            for (int y = 0; y < height; ++y) {
                drawn.Row(y, width, xrgb, row);
                for (const std::uint32_t word : row)
                    pattern.push_back(word & 0xFFFFFF);
            }
        }
        for (int y = 0; y < height; ++y) {
            const auto* line = words + static_cast<std::size_t>(upsideDown ? height - 1 - y : y) * (copy.stride / 4);
            const std::uint32_t* expected
                = screen.pattern ? pattern.data() + static_cast<std::size_t>(y) * width : nullptr;
            for (int x = 0; x < width; ++x) {
                std::uint32_t word = line[x] & 0xFFFFFF;
                if (swapped)
                    word = ((word & 0xFF) << 16) | (word & 0xFF00) | (word >> 16);
                if (word != (expected ? expected[x] : ground))
                    return false;
            }
        }
        return true;
    }
};

FrameWatch::FrameWatch(const std::string& socketPath, int width, int height)
    : connection_(std::make_unique<Connection>())
{
    Connection& c = *connection_;
    c.width = width;
    c.height = height;
    c.display = wl_display_connect(socketPath.c_str());
    if (!c.display)
        c.Fail("cannot connect to the compositor");
    c.registry = wl_display_get_registry(c.display);
    static const wl_registry_listener listener { Connection::Global, Connection::GlobalRemove };
    wl_registry_add_listener(c.registry, &listener, &c);
    wl_display_roundtrip(c.display);
    if (!c.shm || !c.output || !c.screencopy)
        throw std::runtime_error("frame watch: the compositor offers no wl_shm, wl_output or wlr-screencopy");
}

FrameWatch::~FrameWatch()
{
    Connection& c = *connection_;
    if (c.pending)
        zwlr_screencopy_frame_v1_destroy(c.pending->frame);
    for (auto& target : c.targets) {
        if (target.buffer)
            wl_buffer_destroy(target.buffer);
    }
    if (c.targets[0].words)
        munmap(c.targets[0].words, c.targetBytes * 2);
    wl_display_disconnect(c.display);
}

void FrameWatch::Arm() { connection_->Ask(true); }

std::optional<FrameWatch::Clock::time_point> FrameWatch::Wait(
    const model::RingScreen& screen, std::chrono::milliseconds timeout)
{
    Connection& c = *connection_;
    // How long a wait for a new frame lasts before what is up is copied as it is.
    constexpr std::chrono::milliseconds newFrameWait { 200 };
    const auto deadline = Clock::now() + timeout;
    bool late = false;
    while (Clock::now() < deadline) {
        if (!c.pending)
            c.Ask(true);
        Copy& copy = *c.pending;
        if (!c.DispatchUntil([&] { return copy.ready || copy.failed; }, newFrameWait)) {
            c.Ask(false); // no new frame: what is up now
            late = true;
            continue;
        }
        if (copy.failed) {
            c.pending.reset();
            continue;
        }
        ++frames_;
        const std::unique_ptr<Copy> done = std::move(c.pending);
        const int doneTarget = c.next;
        c.next = 1 - c.next;
        c.Ask(true); // the next frame goes into the other target while this one is compared
        const bool shows = c.Shows(*done, c.targets[doneTarget].words, screen);
        zwlr_screencopy_frame_v1_destroy(done->frame);
        if (shows) {
            if (late)
                ++late_;
            return done->when;
        }
        late = false;
    }
    return std::nullopt;
}

}
