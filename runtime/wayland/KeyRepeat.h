#pragma once

#include "runtime/Event.h"

#include <cstdint>
#include <optional>

namespace runtime::wayland {

// The repeat of a held key, at the compositor's rate and delay: a timer descriptor that the event
// loop polls beside the display's. Start and Stop only note what is wanted, and the timer is set
// once, before the loop polls: a burst of presses and releases costs no call to the kernel each.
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
    // Sets the timer to what Start and Stop asked for since the last time.
    void Arm();
    // The press to deliver once the timer has run out, however many times it ran out meanwhile.
    [[nodiscard]] std::optional<Event> Take();

private:
    int fd_;
    const void* keyboard_ = nullptr;
    std::uint32_t key_ = 0;
    Event press_;
    bool wanted_ = false;
    long long firstNs_ = 0; // on the monotonic clock
    long long intervalNs_ = 0;
    std::uint64_t asked_ = 0; // changes to what is wanted, counted
    std::uint64_t set_ = 0;   // the count the timer was last set for
};

}
