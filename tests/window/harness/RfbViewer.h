#pragma once
// A VNC viewer's side of RFB 3.8, as much as the tests need of it from Xvnc and from QEMU's VNC
// server: the handshake with no security on a shared session, and another desktop size asked
// for (SetDesktopSize), which the server carries out as when a user resizes the viewer's window.

#include "harness/Deadline.h"
#include "harness/ScreenImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace window_test {

namespace rfb {
inline constexpr std::int32_t rawEncoding = 0;
// A pseudo-encoding: the viewer can resize the desktop, and the server tells it the layout.
inline constexpr std::int32_t extendedDesktopSize = -308;
} // namespace rfb

class RfbViewer {
public:
    // Connects to the server's socket at path once it listens, and shakes hands. `server` names
    // it in errors; each step (the handshake, a layout awaited) may take `patience`. Throws
    // std::runtime_error if the server asks for security, refuses, hangs up or stops answering.
    RfbViewer(const std::string& socketPath, const std::string& server, milliseconds patience);
    ~RfbViewer(); // hangs up
    RfbViewer(const RfbViewer&) = delete;
    RfbViewer& operator=(const RfbViewer&) = delete;

    // SetEncodings: what the server may send in an update.
    void SetEncodings(const std::vector<std::int32_t>& encodings);
    // A FramebufferUpdateRequest for one pixel: the server answers each with one update (an
    // incremental one once something changed), which carries a new layout when there is one.
    void RequestUpdate(bool incremental);
    // SetDesktopSize: one screen, the first of the last layout read (id 0 before any), covering
    // a desktop of size.
    void AskForDesktopSize(ScreenSize size);
    // Reads the server's messages until an update carries a desktop layout (ExtendedDesktopSize),
    // asking for the next update after each that carries none; with `answerToViewer`, until the
    // layout that answers this viewer's request. Returns its status (0: done). Throws
    // std::runtime_error if the server sends what this viewer did not ask for, or as above.
    unsigned ReadLayout(bool answerToViewer);

private:
    void Send(const std::string& bytes);
    std::vector<unsigned char> Read(std::size_t size, const Deadline& deadline);

    std::string server_;
    milliseconds patience_;
    int fd_ = -1;
    int bytesPerPixel_ = 4;      // of the server's pixel format, which the viewer keeps
    std::uint32_t screenId_ = 0; // of the first screen in the last layout read
};

} // namespace window_test
