#include "runtime/kms/HotplugEvents.h"

#include <algorithm>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace runtime {

namespace {

// The kernel's own uevents; udev's rebroadcast is another group, in another format.
constexpr unsigned kernelGroup = 1;

}

bool IsHotplugOf(std::string_view message, std::string_view deviceName)
{
    bool change = false;
    bool drm = false;
    bool hotplug = false;
    bool device = false;
    const auto header = message.find('\0');
    if (header == std::string_view::npos || message.substr(0, header).find('@') == std::string_view::npos)
        return false;
    message.remove_prefix(header + 1);
    while (!message.empty()) {
        const auto end = message.find('\0');
        const std::string_view field = message.substr(0, end);
        message = end == std::string_view::npos ? std::string_view {} : message.substr(end + 1);
        change = change || field == "ACTION=change";
        drm = drm || field == "SUBSYSTEM=drm";
        hotplug = hotplug || field == "HOTPLUG=1";
        device = device || (field.starts_with("DEVNAME=") && field.substr(8) == deviceName);
    }
    return change && drm && hotplug && device;
}

HotplugEvents::HotplugEvents(std::string_view deviceName)
{
    const std::size_t length = std::min(deviceName.size(), sizeof deviceName_ - 1);
    std::copy_n(deviceName.data(), length, deviceName_);
    fd_ = socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (fd_ < 0)
        return;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kernelGroup;
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

HotplugEvents::~HotplugEvents()
{
    if (fd_ >= 0)
        close(fd_);
}

bool HotplugEvents::Take()
{
    bool found = false;
    char buffer[8192];
    for (;;) {
        sockaddr_nl sender {};
        iovec part { buffer, sizeof buffer };
        msghdr header {};
        header.msg_name = &sender;
        header.msg_namelen = sizeof sender;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        const ssize_t got = recvmsg(fd_, &header, 0);
        if (got <= 0)
            return found;
        // Only the kernel's word counts (a process of the machine's could send one too).
        if (sender.nl_pid != 0 || (header.msg_flags & MSG_TRUNC))
            continue;
        found = found || IsHotplugOf({ buffer, static_cast<std::size_t>(got) }, deviceName_);
    }
}

}
