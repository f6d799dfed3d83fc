#include "harness/OutputCapture.h"

#include "harness/Deadline.h"

#include "wlr-screencopy-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace wayland_test {

namespace {

struct Output {
    std::uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name;
};

void OutputName(void* data, zxdg_output_v1*, const char* name) { static_cast<Output*>(data)->name = name; }
void IgnoreLogicalPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) { }
void IgnoreLogicalSize(void*, zxdg_output_v1*, std::int32_t, std::int32_t) { }
void IgnoreDone(void*, zxdg_output_v1*) { }
void IgnoreDescription(void*, zxdg_output_v1*, const char*) { }
const zxdg_output_v1_listener xdgOutputListener = {
    IgnoreLogicalPosition,
    IgnoreLogicalSize,
    IgnoreDone,
    OutputName,
    IgnoreDescription,
};

// What the compositor said about one frame it was asked to copy.
struct Frame {
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool shmOffered = false;
    bool described = false; // every buffer type offered; from version 3 on
    std::uint32_t flags = 0;
    bool ready = false;
    bool failed = false;
};

void FrameBuffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width, std::uint32_t height,
    std::uint32_t stride)
{
    auto* frame = static_cast<Frame*>(data);
    frame->format = format;
    frame->width = static_cast<int>(width);
    frame->height = static_cast<int>(height);
    frame->stride = static_cast<int>(stride);
    frame->shmOffered = true;
}
void FrameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags)
{
    static_cast<Frame*>(data)->flags = flags;
}
void FrameReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t)
{
    static_cast<Frame*>(data)->ready = true;
}
void FrameFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->failed = true; }
void FrameDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { }
void FrameDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) { }
void FrameBufferDone(void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->described = true; }
const zwlr_screencopy_frame_v1_listener frameListener = {
    FrameBuffer,
    FrameFlags,
    FrameReady,
    FrameFailed,
    FrameDamage,
    FrameDmabuf,
    FrameBufferDone,
};

} // namespace

struct OutputCapture::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    std::uint32_t screencopyVersion = 0;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;

    ~Connection()
    {
        for (const auto& output : outputs)
            Release(*output);
        if (xdgOutputs)
            zxdg_output_manager_v1_destroy(xdgOutputs);
        if (screencopy)
            zwlr_screencopy_manager_v1_destroy(screencopy);
        if (shm)
            wl_shm_destroy(shm);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    static void Release(Output& output)
    {
        if (output.xdgOutput)
            zxdg_output_v1_destroy(output.xdgOutput);
        wl_output_release(output.output);
    }

    void Describe(Output& output)
    {
        if (!xdgOutputs || output.xdgOutput)
            return;
        output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs, output.output);
        zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
    }

    static void Global(
        void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
    {
        auto* self = static_cast<Connection*>(data);
        if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            self->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
            self->screencopyVersion = std::min<std::uint32_t>(version, 3);
            self->screencopy = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, self->screencopyVersion));
        } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && version >= 2) {
            self->xdgOutputs = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
            for (const auto& output : self->outputs)
                self->Describe(*output);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 3) {
            auto output = std::make_unique<Output>();
            output->globalName = name;
            output->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 3));
            self->Describe(*output);
            self->outputs.push_back(std::move(output));
        }
    }

    static void GlobalRemove(void* data, wl_registry*, std::uint32_t name)
    {
        auto& outputs = static_cast<Connection*>(data)->outputs;
        const auto gone = std::find_if(
            outputs.begin(), outputs.end(), [name](const auto& output) { return output->globalName == name; });
        if (gone == outputs.end())
            return;
        Release(**gone);
        outputs.erase(gone);
    }

    // Reads and handles events until done() holds. Throws if the connection breaks or nothing
    // comes for the patience of a test.
    void DispatchUntil(const std::function<bool()>& done)
    {
        const window_test::Deadline deadline { window_test::patience };
        for (;;) {
            if (wl_display_dispatch_pending(display) < 0)
                throw std::runtime_error(std::string("the compositor connection broke: ") + std::strerror(errno));
            if (done())
                return;
            if (deadline.Passed())
                throw std::runtime_error("the compositor did not answer a screen copy in time");
            while (wl_display_prepare_read(display) != 0)
                wl_display_dispatch_pending(display);
            wl_display_flush(display);
            pollfd readable { wl_display_get_fd(display), POLLIN, 0 };
            if (poll(&readable, 1, 100) > 0) {
                if (wl_display_read_events(display) < 0)
                    throw std::runtime_error(std::string("the compositor connection broke: ") + std::strerror(errno));
            } else {
                wl_display_cancel_read(display);
            }
        }
    }

    void Roundtrip()
    {
        if (wl_display_roundtrip(display) < 0)
            throw std::runtime_error(std::string("the compositor connection broke: ") + std::strerror(errno));
    }

    wl_output* Find(const std::string& outputName)
    {
        Roundtrip();
        for (const auto& output : outputs)
            if (output->name == outputName)
                return output->output;
        throw std::runtime_error("the compositor has no output " + outputName);
    }

    // Asks for a copy of the output, or of a region of it, and waits until the compositor has said
    // what buffer it wants.
    zwlr_screencopy_frame_v1* StartCopy(
        const std::string& outputName, bool withPointer, const std::optional<Region>& region, Frame& frame)
    {
        zwlr_screencopy_frame_v1* copy = region
            ? zwlr_screencopy_manager_v1_capture_output_region(
                screencopy, withPointer ? 1 : 0, Find(outputName), region->x, region->y, region->width, region->height)
            : zwlr_screencopy_manager_v1_capture_output(screencopy, withPointer ? 1 : 0, Find(outputName));
        zwlr_screencopy_frame_v1_add_listener(copy, &frameListener, &frame);
        if (screencopyVersion >= 3)
            DispatchUntil([&] { return frame.described || frame.failed; });
        else
            Roundtrip();
        if (frame.failed || !frame.shmOffered) {
            zwlr_screencopy_frame_v1_destroy(copy);
            throw std::runtime_error("the compositor offers no shared-memory copy of " + outputName);
        }
        return copy;
    }
};

namespace {

const wl_registry_listener registryListener = {
    OutputCapture::Connection::Global,
    OutputCapture::Connection::GlobalRemove,
};

// A word of the copied buffer as 0xRRGGBB.
window_test::Rgb ToRgb(std::uint32_t word, std::uint32_t format)
{
    switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888:
        return word & 0xFFFFFF;
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888:
        return ((word & 0xFF) << 16) | (word & 0xFF00) | ((word >> 16) & 0xFF);
    default:
        throw std::runtime_error(
            "the compositor copies the screen in a format the test does not read: " + std::to_string(format));
    }
}

} // namespace

OutputCapture::OutputCapture(const std::string& socketPath)
    : connection_(std::make_unique<Connection>())
{
    connection_->display = wl_display_connect(socketPath.c_str());
    if (!connection_->display)
        throw std::runtime_error("cannot connect to the compositor at " + socketPath + ": " + std::strerror(errno));
    connection_->registry = wl_display_get_registry(connection_->display);
    wl_registry_add_listener(connection_->registry, &registryListener, connection_.get());
    connection_->Roundtrip();
    connection_->Roundtrip(); // the outputs' names
    if (!connection_->screencopy || !connection_->shm || !connection_->xdgOutputs)
        throw std::runtime_error("the compositor offers no wlr-screencopy, wl_shm or xdg-output");
}

OutputCapture::~OutputCapture() = default;

ScreenSize OutputCapture::DeviceSize(const std::string& outputName)
{
    Frame frame;
    zwlr_screencopy_frame_v1_destroy(connection_->StartCopy(outputName, false, std::nullopt, frame));
    return { frame.width, frame.height };
}

ScreenImage OutputCapture::Capture(const std::string& outputName, bool withPointer)
{
    return Copy(outputName, withPointer, std::nullopt);
}

ScreenImage OutputCapture::CaptureRegion(const std::string& outputName, const Region& region)
{
    return Copy(outputName, false, region);
}

ScreenImage OutputCapture::Copy(const std::string& outputName, bool withPointer, const std::optional<Region>& region)
{
    Frame frame;
    zwlr_screencopy_frame_v1* copy = connection_->StartCopy(outputName, withPointer, region, frame);
    const std::size_t bytes = static_cast<std::size_t>(frame.stride) * static_cast<std::size_t>(frame.height);
    const int fd = memfd_create("screen-copy", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        zwlr_screencopy_frame_v1_destroy(copy);
        throw std::runtime_error(std::string("memory for a screen copy: ") + std::strerror(error));
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    wl_shm_pool* pool = wl_shm_create_pool(connection_->shm, fd, static_cast<std::int32_t>(bytes));
    close(fd);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, frame.width, frame.height, frame.stride, frame.format);
    wl_shm_pool_destroy(pool);
    zwlr_screencopy_frame_v1_copy(copy, buffer);

    std::string failure;
    try {
        connection_->DispatchUntil([&] { return frame.ready || frame.failed; });
    } catch (const std::runtime_error& error) {
        failure = error.what();
    }
    ScreenImage image({ frame.width, frame.height }, window_test::black);
    if (failure.empty() && frame.ready && memory != MAP_FAILED) {
        const bool upsideDown = frame.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
        try {
            for (int row = 0; row < frame.height; ++row) {
                const auto* words = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(memory)
                    + static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.stride));
                const int y = upsideDown ? frame.height - 1 - row : row;
                for (int x = 0; x < frame.width; ++x)
                    image.Set(x, y, ToRgb(words[x], frame.format));
            }
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
    } else if (failure.empty()) {
        failure = "the compositor failed to copy " + outputName;
    }
    if (memory != MAP_FAILED)
        munmap(memory, bytes);
    wl_buffer_destroy(buffer);
    zwlr_screencopy_frame_v1_destroy(copy);
    if (!failure.empty())
        throw std::runtime_error(failure);
    return image;
}

} // namespace wayland_test
