#include "runtime/kms/InputDevices.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <string_view>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace runtime {

namespace {

constexpr const char* inputDirectory = "/dev/input";

template <std::size_t bits> using BitSet = std::array<unsigned long, (bits + LONG_BIT - 1) / LONG_BIT>;

template <typename Bits> bool Has(const Bits& set, unsigned bit)
{
    return bit / LONG_BIT < set.size() && (set[bit / LONG_BIT] >> (bit % LONG_BIT) & 1);
}

bool IsEventNode(std::string_view name) { return name.starts_with("event") && name.size() > 5; }

AxisRange RangeOf(int fd, unsigned axis)
{
    input_absinfo info {};
    if (ioctl(fd, EVIOCGABS(axis), &info) != 0)
        return {};
    return { info.minimum, info.maximum };
}

// Per slot, the value the device holds for `axis` (its last report), as EVIOCGMTSLOTS gives them.
std::vector<std::int32_t> SlotValues(int fd, unsigned axis, int slots)
{
    std::vector<std::int32_t> request(static_cast<std::size_t>(slots) + 1, 0);
    request[0] = static_cast<std::int32_t>(axis);
    if (ioctl(fd, EVIOCGMTSLOTS(request.size() * sizeof(std::int32_t)), request.data()) < 0)
        return {};
    return { request.begin() + 1, request.end() };
}

// A screen the fingers touch directly: what it reports is where on the screen they are.
std::unique_ptr<TouchScreenDecoder> TouchScreenOf(int fd, const BitSet<KEY_MAX + 1>& keys, std::int32_t idBase)
{
    BitSet<INPUT_PROP_MAX + 1> properties {};
    BitSet<ABS_MAX + 1> axes {};
    if (ioctl(fd, EVIOCGPROP(sizeof properties), properties.data()) < 0 || !Has(properties, INPUT_PROP_DIRECT)
        || ioctl(fd, EVIOCGBIT(EV_ABS, sizeof axes), axes.data()) < 0)
        return nullptr;
    TouchScreenAxes touch;
    if (Has(axes, ABS_MT_SLOT) && Has(axes, ABS_MT_POSITION_X) && Has(axes, ABS_MT_POSITION_Y)) {
        touch.multiTouch = true;
        touch.x = RangeOf(fd, ABS_MT_POSITION_X);
        touch.y = RangeOf(fd, ABS_MT_POSITION_Y);
        touch.slots = std::clamp(RangeOf(fd, ABS_MT_SLOT).maximum + 1, 1, TouchScreenDecoder::maximumSlots);
        touch.lastX = SlotValues(fd, ABS_MT_POSITION_X, touch.slots);
        touch.lastY = SlotValues(fd, ABS_MT_POSITION_Y, touch.slots);
    } else if (Has(keys, BTN_TOUCH) && Has(axes, ABS_X) && Has(axes, ABS_Y)) {
        touch.x = RangeOf(fd, ABS_X);
        touch.y = RangeOf(fd, ABS_Y);
        input_absinfo info {};
        if (ioctl(fd, EVIOCGABS(ABS_X), &info) == 0)
            touch.lastX = { info.value };
        if (ioctl(fd, EVIOCGABS(ABS_Y), &info) == 0)
            touch.lastY = { info.value };
    } else {
        return nullptr;
    }
    return std::make_unique<TouchScreenDecoder>(std::move(touch), idBase);
}

}

InputDevices::~InputDevices()
{
    CloseAll();
    if (watch_ >= 0)
        close(watch_);
}

std::optional<OpenFailure> InputDevices::Open(SeatAccess& seat, bool grab)
{
    CloseAll();
    if (watch_ >= 0)
        close(watch_);
    seat_ = &seat;
    grab_ = grab;
    canEnd_ = false;
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A device node appears, then udev gives it its group and permissions.
    if (watch_ >= 0 && inotify_add_watch(watch_, inputDirectory, IN_CREATE | IN_ATTRIB) < 0) {
        close(watch_);
        watch_ = -1;
    }
    bool refused = false;
    if (DIR* directory = opendir(inputDirectory)) {
        while (const dirent* entry = readdir(directory)) {
            if (IsEventNode(entry->d_name))
                refused = OpenDevice(std::string(inputDirectory) + "/" + entry->d_name) == Opened::Refused || refused;
        }
        closedir(directory);
    }
    if (refused && !canEnd_)
        return OpenFailure { .reason = "permission denied on the input devices", .refused = true };
    return std::nullopt;
}

void InputDevices::OpenAll()
{
    if (DIR* directory = opendir(inputDirectory)) {
        while (const dirent* entry = readdir(directory)) {
            if (IsEventNode(entry->d_name))
                (void)OpenDevice(std::string(inputDirectory) + "/" + entry->d_name);
        }
        closedir(directory);
    }
}

void InputDevices::CloseAll(const TouchSink& touched)
{
    for (Device& device : devices_) {
        Cancel(device, touched);
        seat_->CloseDevice(device.handle);
    }
    devices_.clear();
}

void InputDevices::Cancel(Device& device, const TouchSink& touched)
{
    if (!device.touch || !touched)
        return;
    std::vector<TouchContact> contacts;
    device.touch->CancelAll(contacts);
    for (const TouchContact& contact : contacts)
        touched(contact);
}

void InputDevices::SetScreenSize(int width, int height)
{
    width_ = width;
    height_ = height;
    for (Device& device : devices_) {
        if (device.touch)
            device.touch->SetScreenSize(width, height);
    }
}

InputDevices::Opened InputDevices::OpenDevice(const std::string& path)
{
    if (std::any_of(devices_.begin(), devices_.end(), [&](const Device& device) { return device.path == path; }))
        return Opened::Yes;
    const auto handle = seat_->OpenDevice(path.c_str(), O_RDONLY);
    if (!handle)
        return errno == EACCES || errno == EPERM ? Opened::Refused : Opened::NotInput;
    BitSet<EV_MAX + 1> types {};
    BitSet<KEY_MAX + 1> keys {};
    if (ioctl(handle->fd, EVIOCGBIT(0, sizeof types), types.data()) < 0 || !Has(types, EV_KEY)
        || ioctl(handle->fd, EVIOCGBIT(EV_KEY, sizeof keys), keys.data()) < 0) {
        seat_->CloseDevice(*handle);
        return Opened::NotInput;
    }
    Device device { .handle = *handle, .axes = {}, .path = path, .touch = nullptr };
    if (Has(types, EV_ABS)) {
        device.axes.x = RangeOf(handle->fd, ABS_X);
        device.axes.y = RangeOf(handle->fd, ABS_Y);
        // Each device its own ids, so that fingers on two screens are two fingers.
        device.touch = TouchScreenOf(handle->fd, keys, nextTouchId_);
        if (device.touch) {
            nextTouchId_ += TouchScreenDecoder::maximumSlots;
            device.touch->SetScreenSize(width_, height_);
        }
    }
    if (grab_)
        ioctl(handle->fd, EVIOCGRAB, 1);
    // A finger held still ends the program as a right press does.
    canEnd_ = canEnd_ || Has(keys, KEY_ESC) || Has(keys, BTN_RIGHT) || device.touch;
    devices_.push_back(std::move(device));
    return Opened::Yes;
}

void InputDevices::AppendPollFds(std::vector<pollfd>& fds) const
{
    fds.push_back({ .fd = watch_, .events = POLLIN, .revents = 0 });
    for (const Device& device : devices_)
        fds.push_back({ .fd = device.handle.fd, .events = POLLIN, .revents = 0 });
}

void InputDevices::Read(const pollfd* fds, std::size_t count, const Sink& sink, const TouchSink& touched)
{
    // Devices first, by their place in the list, before the watch may add to it.
    const std::size_t polled = std::min(count - 1, devices_.size());
    for (std::size_t i = polled; i-- > 0;) {
        if (fds[1 + i].revents && !Drain(devices_[i], sink, touched)) {
            Cancel(devices_[i], touched);
            seat_->CloseDevice(devices_[i].handle);
            devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (fds[0].revents)
        ReadWatch();
}

bool InputDevices::Drain(Device& device, const Sink& sink, const TouchSink& touched)
{
    std::array<input_event, 64> events;
    for (;;) {
        const ssize_t got = read(device.handle.fd, events.data(), sizeof events);
        if (got < 0)
            return errno == EAGAIN || errno == EINTR;
        if (got == 0)
            return false;
        const std::size_t n = static_cast<std::size_t>(got) / sizeof(input_event);
        for (std::size_t i = 0; i < n; ++i) {
            if (!device.touch) {
                sink(events[i].type, events[i].code, events[i].value, device.axes);
                continue;
            }
            contacts_.clear();
            device.touch->Feed(events[i].type, events[i].code, events[i].value, contacts_);
            for (const TouchContact& contact : contacts_)
                touched(contact);
        }
        if (n < events.size())
            return true;
    }
}

void InputDevices::ReadWatch()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(watch_, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len && IsEventNode(event->name))
                (void)OpenDevice(std::string(inputDirectory) + "/" + event->name);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}
