#include "harness/Monitors.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace window_test {

namespace {

struct FreeMonitors {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

struct FreeResources {
    void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};

int Millimetres(int pixels) { return pixels * 254 / 960; } // at 96 dots per inch

// A monitor named `name` over `rect`, with room for `outputs` outputs; freed by XRRFreeMonitors.
XRRMonitorInfo* NewMonitor(Display* display, const std::string& name, Rect rect, int outputs)
{
    XRRMonitorInfo* info = XRRAllocateMonitor(display, outputs);
    info->name = XInternAtom(display, name.c_str(), False);
    info->x = rect.x;
    info->y = rect.y;
    info->width = rect.size.width;
    info->height = rect.size.height;
    info->mwidth = Millimetres(rect.size.width);
    info->mheight = Millimetres(rect.size.height);
    return info;
}

} // namespace

void DefineMonitors(XClient& client, const std::vector<Rect>& monitors)
{
    Display* display = client.Raw();
    const Window root = DefaultRootWindow(display);
    int major = 0, minor = 0;
    if (!XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105)
        throw std::runtime_error("the X server has no RandR 1.5 monitors");
    std::unique_ptr<XRRScreenResources, FreeResources> resources(XRRGetScreenResources(display, root));
    if (!resources || resources->noutput < 1)
        throw std::runtime_error("the X server lists no RandR output");

    // The server does not redefine a monitor of a name it lists already: such monitors are deleted
    // first, with the server grabbed, so that other clients see only the new layout.
    XGrabServer(display);
    int count = 0;
    std::unique_ptr<XRRMonitorInfo, FreeMonitors> existing(XRRGetMonitors(display, root, False, &count));
    for (int i = 0; existing && i < count; ++i) {
        char* name = XGetAtomName(display, existing.get()[i].name);
        if (name && name[0] >= 'A' && name[0] < static_cast<char>('A' + monitors.size()) && name[1] == '\0')
            XRRDeleteMonitor(display, root, existing.get()[i].name);
        XFree(name);
    }
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& rect = monitors[i];
        const bool holdsOutput = i == 0;
        XRRMonitorInfo* info
            = NewMonitor(display, std::string(1, static_cast<char>('A' + i)), rect, holdsOutput ? 1 : 0);
        info->primary = i == 0;
        if (holdsOutput)
            info->outputs[0] = resources->outputs[0];
        XRRSetMonitor(display, root, info);
        XRRFreeMonitors(info);
    }
    XUngrabServer(display);
    XSync(display, False);
    std::vector<Rect> listed;
    const bool defined = WaitUntil([&] {
        listed = ListMonitors(client);
        return listed.size() == monitors.size() && std::is_permutation(listed.begin(), listed.end(), monitors.begin());
    });
    if (!defined) {
        std::string seen;
        for (const Rect& monitor : listed)
            seen += " " + Describe(monitor);
        throw std::runtime_error("the X server lists " + std::to_string(listed.size()) + " monitors after defining "
            + std::to_string(monitors.size()) + ":" + seen);
    }
}

void DeleteMonitor(XClient& client, char name)
{
    Display* display = client.Raw();
    const std::string monitor(1, name);
    const std::size_t before = ListMonitors(client).size();
    XRRDeleteMonitor(display, DefaultRootWindow(display), XInternAtom(display, monitor.c_str(), False));
    XSync(display, False);
    if (!WaitUntil([&] { return ListMonitors(client).size() + 1 == before; }))
        throw std::runtime_error("the X server still lists monitor " + monitor);
}

void AddMonitor(XClient& client, char name, Rect rect)
{
    Display* display = client.Raw();
    const std::string monitor(1, name);
    XRRMonitorInfo* info = NewMonitor(display, monitor, rect, 0);
    XRRSetMonitor(display, DefaultRootWindow(display), info);
    XRRFreeMonitors(info);
    XSync(display, False);
    if (!WaitUntil([&] {
            const std::vector<Rect> listed = ListMonitors(client);
            return std::find(listed.begin(), listed.end(), rect) != listed.end();
        }))
        throw std::runtime_error("the X server does not list monitor " + monitor + " at " + Describe(rect));
}

std::vector<Rect> ListMonitors(XClient& client)
{
    int count = 0;
    std::unique_ptr<XRRMonitorInfo, FreeMonitors> listed(
        XRRGetMonitors(client.Raw(), DefaultRootWindow(client.Raw()), True, &count));
    std::vector<Rect> monitors;
    for (int i = 0; listed && i < count; ++i)
        monitors.push_back({ listed.get()[i].x, listed.get()[i].y, { listed.get()[i].width, listed.get()[i].height } });
    return monitors;
}

ScreenSize Bounds(const std::vector<Rect>& monitors)
{
    ScreenSize bounds;
    for (const Rect& monitor : monitors) {
        bounds.width = std::max(bounds.width, monitor.x + monitor.size.width);
        bounds.height = std::max(bounds.height, monitor.y + monitor.size.height);
    }
    return bounds;
}

} // namespace window_test
