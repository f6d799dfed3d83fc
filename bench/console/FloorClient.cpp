// The console bench's floor: the least a program can do to show solid screens on a DRM
// device and step them by key. One dumb buffer on the connected connector at the mode the
// console has, red first; Space or a left press moves through green, blue, black and white;
// Escape or a right press ends it. Input comes straight from every evdev device; no console,
// VT or pointer handling.

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Output {
    std::uint32_t connector = 0;
    std::uint32_t crtc = 0;
    drmModeModeInfo mode {};
};

int Fail(const char* what)
{
    std::perror(what);
    return 1;
}

bool FindOutput(int fd, Output& output)
{
    drmModeRes* resources = drmModeGetResources(fd);
    if (!resources)
        return false;
    bool found = false;
    for (int i = 0; i < resources->count_connectors && !found; ++i) {
        drmModeConnector* connector = drmModeGetConnector(fd, resources->connectors[i]);
        if (connector && connector->connection == DRM_MODE_CONNECTED && connector->count_modes > 0) {
            output.connector = connector->connector_id;
            output.mode = connector->modes[0];
            for (int m = 0; m < connector->count_modes; ++m)
                if (connector->modes[m].type & DRM_MODE_TYPE_PREFERRED)
                    output.mode = connector->modes[m];
            drmModeEncoder* encoder = connector->encoder_id ? drmModeGetEncoder(fd, connector->encoder_id) : nullptr;
            output.crtc = encoder && encoder->crtc_id ? encoder->crtc_id : resources->crtcs[0];
            if (encoder)
                drmModeFreeEncoder(encoder);
            // The mode the console has on that CRTC, when it has one.
            if (drmModeCrtc* crtc = drmModeGetCrtc(fd, output.crtc)) {
                if (crtc->mode_valid)
                    output.mode = crtc->mode;
                drmModeFreeCrtc(crtc);
            }
            found = true;
        }
        drmModeFreeConnector(connector);
    }
    drmModeFreeResources(resources);
    return found;
}

std::vector<int> OpenInputDevices()
{
    std::vector<int> devices;
    for (int i = 0; i < 32; ++i) {
        const std::string path = "/dev/input/event" + std::to_string(i);
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            devices.push_back(fd);
    }
    return devices;
}

} // namespace

int main()
{
    const int fd = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return Fail("floor: /dev/dri/card0");
    Output output;
    if (!FindOutput(fd, output)) {
        std::fprintf(stderr, "floor: no connected connector\n");
        return 1;
    }

    drm_mode_create_dumb create {};
    create.width = output.mode.hdisplay;
    create.height = output.mode.vdisplay;
    create.bpp = 32;
    if (drmIoctl(fd, DRM_IOCTL_MODE_CREATE_DUMB, &create) != 0)
        return Fail("floor: create dumb buffer");
    std::uint32_t framebuffer = 0;
    if (drmModeAddFB(fd, create.width, create.height, 24, 32, create.pitch, create.handle, &framebuffer) != 0)
        return Fail("floor: add framebuffer");
    drm_mode_map_dumb map {};
    map.handle = create.handle;
    if (drmIoctl(fd, DRM_IOCTL_MODE_MAP_DUMB, &map) != 0)
        return Fail("floor: map dumb buffer");
    void* memory = mmap(nullptr, create.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(map.offset));
    if (memory == MAP_FAILED)
        return Fail("floor: mmap");
    auto* pixels = static_cast<std::uint32_t*>(memory);

    const std::uint32_t colours[] = { 0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF };
    std::size_t shown = 0;
    const auto show = [&] {
        std::fill(pixels, pixels + create.size / 4, colours[shown]);
        drmModeDirtyFB(fd, framebuffer, nullptr, 0); // virtio-gpu needs it; others say ENOSYS
    };
    show();
    if (drmModeSetCrtc(fd, output.crtc, framebuffer, 0, 0, &output.connector, 1, &output.mode) != 0)
        return Fail("floor: set CRTC");

    std::vector<pollfd> waits;
    for (const int device : OpenInputDevices())
        waits.push_back({ device, POLLIN, 0 });
    for (;;) {
        if (poll(waits.data(), waits.size(), -1) < 0)
            return Fail("floor: poll");
        for (const pollfd& wait : waits) {
            input_event event {};
            while ((wait.revents & POLLIN) && read(wait.fd, &event, sizeof event) == sizeof event) {
                if (event.type != EV_KEY || event.value != 1)
                    continue;
                if (event.code == KEY_ESC || event.code == BTN_RIGHT)
                    return 0;
                if (event.code == KEY_SPACE || event.code == BTN_LEFT) {
                    shown = (shown + 1) % std::size(colours);
                    show();
                }
            }
        }
    }
}
