#pragma once

#include <optional>
#include <string>

namespace runtime {

// Which graphics device the console in front draws on, on a machine with more than one: the
// kernel maps each virtual terminal to a frame-buffer device (fbcon=map: on its command line, or
// con2fbmap), and a DRM device's emulated frame buffer is one of them.

// N of the /dev/fbN the virtual terminal in front is mapped to; empty where that cannot be told
// (no virtual terminals, no frame-buffer device that may be opened).
[[nodiscard]] std::optional<int> ConsoleFrameBuffer();
// Whether the DRM device at `cardPath` (/dev/dri/cardN) is the one behind /dev/fbN.
[[nodiscard]] bool DrivesFrameBuffer(const std::string& cardPath, int frameBuffer);

}
