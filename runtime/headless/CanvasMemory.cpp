#include "runtime/headless/CanvasMemory.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define GUARDS_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GUARDS_POISONED 1
#endif
#endif
#ifdef GUARDS_POISONED
#include <sanitizer/asan_interface.h>
#endif

namespace runtime {

namespace {

// No pixel the runtime writes has bits in the top byte, so it can never equal these.
constexpr std::uint32_t canary = 0xDB0BA5E5u;
constexpr std::uint32_t unpainted = 0x5A000000u;
constexpr std::size_t guardWords = 64;

// Rows end a few pixels before the next begins, the amount varying with the width.
int GuardedPitch(int width) { return width + 1 + width % 7; }

void SetPoisoned([[maybe_unused]] const std::uint32_t* from, [[maybe_unused]] const std::uint32_t* to,
    [[maybe_unused]] bool poisoned)
{
#ifdef GUARDS_POISONED
    const auto bytes = static_cast<std::size_t>(to - from) * sizeof *from;
    if (poisoned)
        ASAN_POISON_MEMORY_REGION(from, bytes);
    else
        ASAN_UNPOISON_MEMORY_REGION(from, bytes);
#endif
}

}

bool GuardsArePoisoned()
{
#ifdef GUARDS_POISONED
    return true;
#else
    return false;
#endif
}

CanvasMemory::CanvasMemory(int width, int height, PixelFormat format, bool guarded)
    : guarded_(guarded)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int pitch = guarded ? GuardedPitch(width) : width;
    const std::size_t guard = guarded ? guardWords : 0;
    words_ = 2 * guard + static_cast<std::size_t>(height) * static_cast<std::size_t>(pitch);
    memory_ = std::make_unique<std::uint32_t[]>(words_); // zeroed
    canvas_ = { memory_.get() + guard, width, height, pitch, format };
    if (!guarded)
        return;
    std::fill_n(memory_.get(), words_, canary);
    for (int y = 0; y < height; ++y)
        std::fill_n(canvas_.Row(y), width, unpainted);
    Poison(true);
}

CanvasMemory::~CanvasMemory() { Poison(false); }

void CanvasMemory::Poison(bool poisoned) const
{
    if (!guarded_)
        return;
    std::uint32_t* const begin = memory_.get();
    std::uint32_t* const end = begin + words_;
    SetPoisoned(begin, canvas_.pixels, poisoned);
    for (int y = 0; y < canvas_.height; ++y)
        SetPoisoned(RowEnd(y), canvas_.Row(y) + canvas_.pitch, poisoned);
    SetPoisoned(canvas_.pixels + static_cast<std::size_t>(canvas_.height) * static_cast<std::size_t>(canvas_.pitch),
        end, poisoned);
}

std::optional<std::string> CanvasMemory::Damage() const
{
    if (!guarded_)
        return std::nullopt;
    Poison(false);
    std::optional<std::string> damage;
    const auto check = [&](const std::uint32_t* from, const std::uint32_t* to, const std::string& where) {
        const std::uint32_t* changed = std::find_if(from, to, [](std::uint32_t word) { return word != canary; });
        if (changed != to && !damage)
            damage = "a pixel was written " + where + " (word " + std::to_string(changed - from) + " of it)";
    };
    const std::string size
        = " of the " + std::to_string(canvas_.width) + "x" + std::to_string(canvas_.height) + " canvas";
    check(memory_.get(), canvas_.pixels, "in the guard before the first row" + size);
    for (int y = 0; y < canvas_.height && !damage; ++y)
        check(RowEnd(y), canvas_.Row(y) + canvas_.pitch, "past the end of row " + std::to_string(y) + size);
    check(canvas_.pixels + static_cast<std::size_t>(canvas_.height) * static_cast<std::size_t>(canvas_.pitch),
        memory_.get() + words_, "in the guard after the last row" + size);
    Poison(true);
    return damage;
}

}
