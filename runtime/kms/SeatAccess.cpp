#include "runtime/kms/SeatAccess.h"

#include "runtime/kms/SeatLibrary.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace runtime {

namespace {

const libseat_seat_listener seatListener {
    .enable_seat = [](libseat* seat, void* self) { SeatAccess::EnableSeatOf(seat, self); },
    .disable_seat = [](libseat* seat, void* self) { SeatAccess::DisableSeatOf(seat, self); },
};

}

std::unique_ptr<SeatAccess> SeatAccess::Direct() { return std::unique_ptr<SeatAccess>(new SeatAccess({})); }

std::unique_ptr<SeatAccess> SeatAccess::ThroughDaemon(Listener listener)
{
    const SeatLibrary* library = LoadSeatLibrary();
    if (!library)
        return nullptr;
    std::unique_ptr<SeatAccess> access(new SeatAccess(std::move(listener)));
    access->library_ = library;
    // libseat would otherwise tell stderr about every daemon it did not find.
    library->setLogLevel(LIBSEAT_LOG_LEVEL_SILENT);
    for (const char* backend : { "seatd", "logind" }) {
        access->seat_ = OpenBackend(backend, *access);
        if (access->seat_ && access->WaitEnabled())
            return access;
        if (access->seat_)
            library->closeSeat(access->seat_);
        access->seat_ = nullptr;
    }
    return nullptr;
}

// libseat picks its backend by the environment alone.
libseat* SeatAccess::OpenBackend(const char* backend, SeatAccess& access)
{
    const char* name = "LIBSEAT_BACKEND";
    const char* given = std::getenv(name);
    const std::optional<std::string> saved = given ? std::optional<std::string>(given) : std::nullopt;
    setenv(name, backend, 1);
    libseat* seat = access.library_->openSeat(&seatListener, &access);
    if (saved)
        setenv(name, saved->c_str(), 1);
    else
        unsetenv(name);
    return seat;
}

SeatAccess::~SeatAccess()
{
    if (seat_)
        library_->closeSeat(seat_);
}

// The daemon enables the seat by a message of its own; a session that is not in front (started
// from another terminal or over the network) never gets it, and then direct access is tried.
bool SeatAccess::WaitEnabled()
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(1500);
    while (!enabled_) {
        if (library_->dispatch(seat_, 0) < 0)
            return false;
        if (enabled_)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd watch { .fd = library_->getFd(seat_), .events = POLLIN, .revents = 0 };
        if (poll(&watch, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

void SeatAccess::EnableSeatOf(libseat*, void* self)
{
    auto& access = *static_cast<SeatAccess*>(self);
    const bool first = !std::exchange(access.everEnabled_, true);
    access.enabled_ = true;
    if (!first && access.listener_.enabled)
        access.listener_.enabled();
}

void SeatAccess::DisableSeatOf(libseat* seat, void* self)
{
    auto& access = *static_cast<SeatAccess*>(self);
    access.enabled_ = false;
    if (access.listener_.disabled)
        access.listener_.disabled();
    access.library_->disableSeat(seat);
}

std::optional<SeatAccess::Device> SeatAccess::OpenDevice(const char* path, int directFlags)
{
    if (!seat_) {
        const int fd = open(path, directFlags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return std::nullopt;
        return Device { fd, -1 };
    }
    int fd = -1;
    const int id = library_->openDevice(seat_, path, &fd);
    if (id < 0)
        return std::nullopt;
    // libseat hands the descriptor over as the daemon opened it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return Device { fd, id };
}

void SeatAccess::CloseDevice(Device device)
{
    if (device.id >= 0 && seat_)
        library_->closeDevice(seat_, device.id);
    if (device.fd >= 0)
        close(device.fd);
}

int SeatAccess::PollFd() const { return seat_ ? library_->getFd(seat_) : -1; }

void SeatAccess::Dispatch()
{
    if (seat_)
        library_->dispatch(seat_, 0);
}

bool SeatAccess::SwitchTerminal(int terminal) { return seat_ && library_->switchSession(seat_, terminal) == 0; }

}
