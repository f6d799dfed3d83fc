#include "runtime/kms/HotplugEvents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using runtime::IsHotplugOf;

// A uevent as the kernel sends it: a header, then fields, each ended by a zero byte.
std::string Message(std::initializer_list<const char*> parts)
{
    std::string message;
    for (const char* part : parts) {
        message += part;
        message += '\0';
    }
    return message;
}

constexpr const char* header = "change@/devices/pci0000:00/0000:00:02.0/drm/card0";

TEST(HotplugEvents, TellsTheDevicesHotplugFromEverythingElse)
{
    const struct {
        const char* what;
        std::string message;
        bool expected;
    } cases[] = {
        { "a monitor's new modes on the card",
            Message({ header, "ACTION=change", "DEVPATH=/devices/pci0000:00/0000:00:02.0/drm/card0", "SUBSYSTEM=drm",
                "HOTPLUG=1", "DEVNAME=dri/card0", "DEVTYPE=drm_minor", "SEQNUM=2047", "MAJOR=226", "MINOR=0" }),
            true },
        { "the fields in another order, one connector named",
            Message({ header, "SUBSYSTEM=drm", "DEVNAME=dri/card0", "HOTPLUG=1", "CONNECTOR=36", "ACTION=change" }),
            true },
        { "another card", Message({ header, "ACTION=change", "SUBSYSTEM=drm", "HOTPLUG=1", "DEVNAME=dri/card1" }),
            false },
        { "a card whose name begins like it",
            Message({ header, "ACTION=change", "SUBSYSTEM=drm", "HOTPLUG=1", "DEVNAME=dri/card01" }), false },
        { "a change that is not a hot-plug (a lease)",
            Message({ header, "ACTION=change", "SUBSYSTEM=drm", "LEASE=1", "DEVNAME=dri/card0" }), false },
        { "the card added", Message({ header, "ACTION=add", "SUBSYSTEM=drm", "HOTPLUG=1", "DEVNAME=dri/card0" }),
            false },
        { "an input device", Message({ "add@/devices/virtual/input/input9", "ACTION=add", "SUBSYSTEM=input" }), false },
        { "udev's own rebroadcast", Message({ "libudev", "ACTION=change", "SUBSYSTEM=drm", "HOTPLUG=1" }), false },
        { "cut short before its fields", std::string(header), false },
        { "empty", std::string(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsHotplugOf(c.message, "dri/card0"), c.expected);
    }
}

}
