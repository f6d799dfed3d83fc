#include "runtime/x11/X11Frame.h"

#include "runtime/PixelPack.h"
#include "runtime/RuntimeError.h"
#include "runtime/x11/X11Connection.h"

#include <xcb/shm.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace runtime {

namespace {

// A segment of the frame's size in a file only the program and the server it hands it to
// can map; -1 when none can be had.
int SegmentFile(std::size_t bytes)
{
    const int file = memfd_create("displaytest-frame", MFD_CLOEXEC);
    if (file < 0)
        return -1;
    if (ftruncate(file, static_cast<off_t>(bytes)) != 0) {
        close(file);
        return -1;
    }
    return file;
}

void* PrivateMemory(std::size_t bytes)
{
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw RuntimeError("making the frame", ErrnoText(errno));
    return memory;
}

}

X11Frame::X11Frame(const Target& target, int width, int height, Sharing sharing)
    : target_(target)
    , width_(std::max(width, 1))
    , height_(std::max(height, 1))
{
    const std::size_t padBytes = static_cast<std::size_t>(std::max(target_.scanlinePad / 8, 1));
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(target_.bytesPerPixel);
    imagePitch_ = (rowBytes + padBytes - 1) / padBytes * padBytes;
    imageBytes_ = imagePitch_ * static_cast<std::size_t>(height_);
    if (sharing != Sharing::None) {
        if (const int file = SegmentFile(imageBytes_); file >= 0) {
            void* memory = mmap(nullptr, imageBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
            if (memory == MAP_FAILED) {
                close(file);
            } else {
                image_ = static_cast<std::uint8_t*>(memory);
                segment_ = xcb_generate_id(target_.connection);
                // xcb closes the file once it is sent; the mapping stays.
                if (sharing == Sharing::ToConfirm)
                    attach_ = xcb_shm_attach_fd_checked(target_.connection, segment_, file, 0);
                else
                    xcb_shm_attach_fd(target_.connection, segment_, file, 0);
            }
        }
    }
    if (!image_)
        image_ = static_cast<std::uint8_t*>(PrivateMemory(imageBytes_));
    if (!Packed()) {
        drawing_ = reinterpret_cast<std::uint32_t*>(image_);
        return;
    }
    drawingBytes_ = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
    try {
        drawing_ = static_cast<std::uint32_t*>(PrivateMemory(drawingBytes_));
    } catch (...) {
        Release();
        throw;
    }
}

X11Frame::~X11Frame() { Release(); }

Canvas X11Frame::View() const
{
    if (!drawing_)
        return {};
    // A 32-bit image's rows are its pitch apart; the drawing of a packed one has no padding.
    const int pitch = Packed() ? width_ : static_cast<int>(imagePitch_ / 4);
    return { drawing_, width_, height_, pitch, target_.format };
}

std::optional<std::string> X11Frame::ConfirmSharing(X11Inbox& inbox)
{
    if (!attach_)
        return std::nullopt;
    const ReplyOf<xcb_generic_error_t> error = inbox.AwaitCheck(*attach_);
    attach_.reset();
    if (!error)
        return std::nullopt;
    const int code = error->error_code;
    segment_ = 0; // never attached: nothing to detach
    return "the X server refused the frame's shared memory (error " + std::to_string(code) + ")";
}

void X11Frame::Put()
{
    if (!image_ || !drawing_)
        return;
    if (Packed())
        PackRows(View(), image_, static_cast<int>(imagePitch_), target_.bytesPerPixel);
    if (!segment_)
        return PutByRequests();
    const auto width = static_cast<std::uint16_t>(width_);
    const auto height = static_cast<std::uint16_t>(height_);
    xcb_shm_put_image(target_.connection, target_.window, target_.context, width, height, 0, 0, width, height, 0, 0,
        target_.depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
}

void X11Frame::PutByRequests()
{
    // xcb_get_maximum_request_length counts 4-byte units and includes BIG-REQUESTS.
    const std::size_t limit = std::size_t { xcb_get_maximum_request_length(target_.connection) } * 4;
    constexpr std::size_t header = 28;
    const int rowsPerRequest = static_cast<int>(std::clamp<std::size_t>(
        limit > header ? (limit - header) / imagePitch_ : 1, 1, static_cast<std::size_t>(height_)));
    for (int top = 0; top < height_; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, height_ - top);
        xcb_put_image(target_.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, target_.window, target_.context,
            static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0,
            target_.depth, static_cast<std::uint32_t>(imagePitch_ * static_cast<std::size_t>(rows)),
            image_ + static_cast<std::size_t>(top) * imagePitch_);
    }
}

void X11Frame::Release()
{
    if (segment_)
        xcb_shm_detach(target_.connection, segment_);
    segment_ = 0;
    attach_.reset();
    if (drawing_ && Packed())
        munmap(drawing_, drawingBytes_);
    drawing_ = nullptr;
    if (image_)
        munmap(image_, imageBytes_);
    image_ = nullptr;
}

}
