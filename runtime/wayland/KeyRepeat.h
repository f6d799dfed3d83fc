#pragma once

#include "runtime/Event.h"

#include <cstdint>
#include <optional>

namespace runtime::wayland {

// The repeat of a held key, at the compositor's rate and delay: a timer descriptor that the event
// loop polls beside the display's.
class KeyRepeat {
public:
    KeyRepeat();
    ~KeyRepeat();
    KeyRepeat(const KeyRepeat&) = delete;
    KeyRepeat& operator=(const KeyRepeat&) = delete;

    [[nodiscard]] int Fd() const { return fd_; }
    // Repeats `press` every 1/rate seconds after `delayMs`; a rate of 0 turns repeating off.
    void Start(const Event& press, const void* keyboard, std::uint32_t key, int rate, int delayMs);
    // Stops the repeat of this key on this keyboard, or of any key on it when `key` is empty.
    void Stop(const void* keyboard, std::optional<std::uint32_t> key = std::nullopt);
    // The press to deliver once the timer has run out, however many times it ran out meanwhile.
    [[nodiscard]] std::optional<Event> Take();

private:
    void Disarm();

    int fd_;
    const void* keyboard_ = nullptr;
    std::uint32_t key_ = 0;
    Event press_;
    bool armed_ = false;
};

}
