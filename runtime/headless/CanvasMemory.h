#pragma once

#include "runtime/Canvas.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace runtime {

// True when this build poisons the guards, so that touching one ends the process.
[[nodiscard]] bool GuardsArePoisoned();

// The pixel memory of one canvas of the headless host. Plain, it is zeroed and its rows follow
// one another. Guarded, it catches what a plain one would let pass: the pixels start with a
// value no drawing writes, a band of canaries lies before and after them, and each row is
// followed by a few canaries too, so that a drawing that takes the width for the pitch goes
// wrong. Under AddressSanitizer the guards are also poisoned, so a stray write stops at the
// instruction that made it.
class CanvasMemory {
public:
    CanvasMemory(int width, int height, PixelFormat format, bool guarded);
    ~CanvasMemory();
    CanvasMemory(const CanvasMemory&) = delete;
    CanvasMemory& operator=(const CanvasMemory&) = delete;

    [[nodiscard]] const runtime::Canvas& Canvas() const { return canvas_; }
    // Where the first canary that changed is, if one did; always empty when plain.
    [[nodiscard]] std::optional<std::string> Damage() const;

private:
    void Poison(bool poisoned) const;
    [[nodiscard]] std::uint32_t* RowEnd(int y) const { return canvas_.Row(y) + canvas_.width; }

    bool guarded_;
    std::size_t words_ = 0;
    std::unique_ptr<std::uint32_t[]> memory_;
    runtime::Canvas canvas_;
};

}
