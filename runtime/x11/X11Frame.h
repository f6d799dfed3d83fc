#pragma once

#include "runtime/Canvas.h"
#include "runtime/x11/X11Inbox.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace runtime {

// The one frame-sized buffer the program draws into, and how it reaches the window: through
// a shared-memory segment the X server mapped from the program's own file descriptor (MIT-SHM
// 1.2, which no IPC namespace can mix up with another process's memory), or as plain image
// requests within the server's request size limit. The program draws 32-bit pixels; where the
// server's pixels are 2 or 3 bytes (depth 16), the frame is packed into an image of those first.
class X11Frame {
public:
    struct Target {
        xcb_connection_t* connection;
        xcb_window_t window;
        xcb_gcontext_t context;
        std::uint8_t depth;
        PixelFormat format;
        int bytesPerPixel; // of the server's image: 2, 3 or 4
        int scanlinePad;   // bits each of its rows is padded to
    };

    enum class Sharing {
        None,      // image requests
        ToConfirm, // a segment, on trial until ConfirmSharing
        Proved,    // a segment, as this server has taken one before
    };

    // A frame of `width` by `height`. Throws RuntimeError when the memory cannot be had.
    X11Frame(const Target& target, int width, int height, Sharing sharing);
    ~X11Frame();
    X11Frame(const X11Frame&) = delete;
    X11Frame& operator=(const X11Frame&) = delete;

    [[nodiscard]] Canvas View() const;
    [[nodiscard]] int Width() const { return width_; }
    [[nodiscard]] int Height() const { return height_; }
    [[nodiscard]] bool Shared() const { return segment_ != 0; }

    // Waits for the server's word on the segment; on a refusal the frame goes by image
    // requests from then on. The reason when it was refused.
    std::optional<std::string> ConfirmSharing(X11Inbox& inbox);

    // Sends the whole frame. With shared memory the server reads the frame after this
    // returns: the caller must have its reply to a later request before drawing again.
    void Put();

    // Frees the segment and the memory; the window should be gone by then, so that none of
    // the cost of freeing a frame-sized buffer comes before the user has the desktop back.
    void Release();

private:
    void PutByRequests();
    [[nodiscard]] bool Packed() const { return target_.bytesPerPixel != 4; }

    Target target_;
    int width_;
    int height_;
    std::size_t imagePitch_; // bytes from one row of the image to the next
    std::size_t imageBytes_;
    std::uint8_t* image_ = nullptr;    // what the server reads
    std::uint32_t* drawing_ = nullptr; // what the program draws: the image itself in 32-bit pixels
    std::size_t drawingBytes_ = 0;     // else memory of its own
    xcb_shm_seg_t segment_ = 0;
    std::optional<xcb_void_cookie_t> attach_;
};

}
