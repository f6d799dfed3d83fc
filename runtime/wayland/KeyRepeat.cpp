#include "runtime/wayland/KeyRepeat.h"

#include "runtime/ErrorText.h"
#include "runtime/RuntimeError.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace runtime::wayland {

namespace {

timespec FromNanoseconds(long long nanoseconds)
{
    return { static_cast<time_t>(nanoseconds / 1'000'000'000), static_cast<long>(nanoseconds % 1'000'000'000) };
}

}

KeyRepeat::KeyRepeat()
    : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (fd_ < 0)
        throw RuntimeError("making the key repeat timer", ErrnoText(errno));
}

KeyRepeat::~KeyRepeat() { close(fd_); }

void KeyRepeat::Start(const Event& press, const void* keyboard, std::uint32_t key, int rate, int delayMs)
{
    ++asked_;
    if (rate <= 0) {
        wanted_ = false;
        return;
    }
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    firstNs_ = now.tv_sec * 1'000'000'000LL + now.tv_nsec + std::max(1LL, static_cast<long long>(delayMs) * 1'000'000);
    intervalNs_ = 1'000'000'000LL / rate;
    press_ = press;
    keyboard_ = keyboard;
    key_ = key;
    wanted_ = true;
}

void KeyRepeat::Stop(const void* keyboard, std::optional<std::uint32_t> key)
{
    if (wanted_ && keyboard == keyboard_ && (!key || *key == key_)) {
        wanted_ = false;
        ++asked_;
    }
}

void KeyRepeat::Arm()
{
    if (set_ == asked_)
        return;
    set_ = asked_;
    const itimerspec timing = wanted_
        ? itimerspec { .it_interval = FromNanoseconds(intervalNs_), .it_value = FromNanoseconds(firstNs_) }
        : itimerspec {};
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &timing, nullptr) != 0)
        wanted_ = false; // the key then acts once, as a press without repeat
}

std::optional<Event> KeyRepeat::Take()
{
    std::uint64_t expirations = 0;
    if (read(fd_, &expirations, sizeof expirations) != sizeof expirations || expirations == 0)
        return std::nullopt;
    // Run out for a key that has since been let go or replaced: the timer is set anew before the
    // loop polls again.
    if (!wanted_ || set_ != asked_)
        return std::nullopt;
    return press_;
}

}
