#include "GuardedHost.h"

#include "runtime/RuntimeError.h"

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

namespace fuzz {

namespace {

// No pixel the runtime writes has bits in the top byte, so it can never equal these.
constexpr std::uint32_t canary = 0xDB0BA5E5u;
constexpr std::uint32_t unpainted = 0x5A000000u;
constexpr std::size_t guardWords = 64;

// Rows end a few pixels before the next begins, the amount varying with the width.
int PitchFor(int width) { return width + 1 + width % 7; }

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

GuardedBuffer::GuardedBuffer(int width, int height, runtime::PixelFormat format)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int pitch = PitchFor(width);
    words_ = 2 * guardWords + static_cast<std::size_t>(height) * static_cast<std::size_t>(pitch);
    memory_ = std::make_unique<std::uint32_t[]>(words_);
    std::fill_n(memory_.get(), words_, canary);
    canvas_ = { memory_.get() + guardWords, width, height, pitch, format };
    for (int y = 0; y < height; ++y)
        std::fill_n(canvas_.Row(y), width, unpainted);
    Poison(true);
}

GuardedBuffer::~GuardedBuffer() { Poison(false); }

void GuardedBuffer::Poison(bool poisoned) const
{
    std::uint32_t* const begin = memory_.get();
    std::uint32_t* const end = begin + words_;
    SetPoisoned(begin, canvas_.pixels, poisoned);
    for (int y = 0; y < canvas_.height; ++y)
        SetPoisoned(RowEnd(y), canvas_.Row(y) + canvas_.pitch, poisoned);
    SetPoisoned(canvas_.pixels + static_cast<std::size_t>(canvas_.height) * static_cast<std::size_t>(canvas_.pitch),
        end, poisoned);
}

std::optional<std::string> GuardedBuffer::Damage() const
{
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

GuardedHost::GuardedHost(int width, int height, runtime::PixelFormat format)
    : format_(format)
    , width_(std::max(width, 0))
    , height_(std::max(height, 0))
{
    buffers_.push_back(std::make_unique<GuardedBuffer>(width_, height_, format_));
}

void GuardedHost::SetClientSize(int width, int height)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    buffers_.push_back(std::make_unique<GuardedBuffer>(width_, height_, format_));
}

std::optional<std::string> GuardedHost::Damage() const
{
    for (const auto& buffer : buffers_)
        if (auto damage = buffer->Damage())
            return damage;
    return std::nullopt;
}

std::optional<std::string> GuardedHost::BuildWindow(const runtime::DesignedProperties&)
{
    ++calls_;
    return std::nullopt;
}

void GuardedHost::ShowWindow()
{
    ++calls_;
    shown_ = true;
}

void GuardedHost::DestroyWindow()
{
    ++calls_;
    destroyed_ = true;
}

runtime::Canvas GuardedHost::CurrentCanvas()
{
    ++calls_;
    if (destroyed_)
        return {};
    // The form takes the newest memory; what it drew into before is let go.
    buffers_.erase(buffers_.begin(), buffers_.end() - 1);
    return buffers_.front()->Canvas();
}

void GuardedHost::Present()
{
    ++calls_;
    ++presents_;
}

float GuardedHost::TwipsPerPixel() const
{
    ++calls_;
    return 15;
}

void GuardedHost::SetPointerVisible(bool visible)
{
    ++calls_;
    pointerVisible_ = visible;
}

void GuardedHost::SetDefaultPointer()
{
    ++calls_;
    ++defaultPointerSets_;
}

runtime::Event GuardedHost::WaitEvent()
{
    ++calls_;
    throw runtime::RuntimeError("waiting for events", "the guarded host delivers none by itself");
}

}
