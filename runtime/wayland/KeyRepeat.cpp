#include "runtime/wayland/KeyRepeat.h"

#include "runtime/RuntimeError.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
        throw RuntimeError("making the key repeat timer", std::strerror(errno));
}

KeyRepeat::~KeyRepeat() { close(fd_); }

void KeyRepeat::Start(const Event& press, const void* keyboard, std::uint32_t key, int rate, int delayMs)
{
    if (rate <= 0) {
        Disarm();
        return;
    }
    const itimerspec timing {
        .it_interval = FromNanoseconds(1'000'000'000LL / rate),
        .it_value = FromNanoseconds(std::max(1LL, static_cast<long long>(delayMs) * 1'000'000)),
    };
    if (timerfd_settime(fd_, 0, &timing, nullptr) != 0)
        return; // the key then acts once, as a press without repeat
    press_ = press;
    keyboard_ = keyboard;
    key_ = key;
    armed_ = true;
}

void KeyRepeat::Stop(const void* keyboard, std::optional<std::uint32_t> key)
{
    if (armed_ && keyboard == keyboard_ && (!key || *key == key_))
        Disarm();
}

void KeyRepeat::Disarm()
{
    const itimerspec off {};
    (void)timerfd_settime(fd_, 0, &off, nullptr);
    armed_ = false;
}

std::optional<Event> KeyRepeat::Take()
{
    std::uint64_t expirations = 0;
    if (read(fd_, &expirations, sizeof expirations) != sizeof expirations || expirations == 0 || !armed_)
        return std::nullopt;
    return press_;
}

}
