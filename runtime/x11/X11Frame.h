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
// requests within the server's request size limit.
class X11Frame {
public:
    struct Target {
        xcb_connection_t* connection;
        xcb_window_t window;
        xcb_gcontext_t context;
        std::uint8_t depth;
        PixelFormat format;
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

    Target target_;
    int width_;
    int height_;
    std::size_t bytes_;
    std::uint32_t* pixels_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
    std::optional<xcb_void_cookie_t> attach_;
};

}
