#include "runtime/x11/X11Display.h"

#include <xcb/screensaver.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace runtime {

namespace {

// Windows of one client share the bits of an ID above the server's resource mask.
Compositor CompositorOf(xcb_window_t owner, const WindowManagerSupport& manager, const xcb_setup_t& setup)
{
    if (owner == XCB_WINDOW_NONE)
        return Compositor::None;
    const std::uint32_t client = ~setup.resource_id_mask;
    if (manager.present && (owner & client) == (manager.window & client))
        return Compositor::TheWindowManager;
    return Compositor::AnotherProgram;
}

xcb_screen_t* ScreenNumber(const xcb_setup_t* setup, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; screens.rem > 0; ++i, xcb_screen_next(&screens))
        if (i == number)
            return screens.data;
    return nullptr;
}

std::vector<VisualOffer> VisualsOf(const xcb_setup_t* setup, const xcb_screen_t& screen)
{
    std::vector<VisualOffer> offers;
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0; xcb_depth_next(&depths)) {
        std::uint8_t bitsPerPixel = 0;
        std::uint8_t scanlinePad = 32;
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats))
            if (formats.data->depth == depths.data->depth) {
                bitsPerPixel = formats.data->bits_per_pixel;
                scanlinePad = formats.data->scanline_pad;
            }
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals))
            offers.push_back({ visuals.data->visual_id, visuals.data->_class, depths.data->depth, bitsPerPixel,
                visuals.data->red_mask, visuals.data->green_mask, visuals.data->blue_mask, scanlinePad });
    }
    return offers;
}

// File descriptors pass only over a local socket.
bool LocalSocket(xcb_connection_t* connection)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) == 0
        && address.ss_family == AF_UNIX;
}

bool Lists(const xcb_get_property_reply_t* reply, xcb_atom_t atom)
{
    if (!reply || reply->format != 32 || atom == XCB_ATOM_NONE)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == atom)
            return true;
    return false;
}

xcb_window_t WindowIn(const xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
}

xcb_get_property_cookie_t RootProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom)
{
    return xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
}

}

xcb_randr_get_monitors_cookie_t RequestMonitors(xcb_connection_t* connection, xcb_window_t root)
{
    // libxcb-randr's own request leaves the three bytes after get_active unset: sent as they are,
    // whatever was on the stack goes to the server. Built here with every byte set.
    xcb_randr_get_monitors_request_t request;
    std::memset(&request, 0, sizeof request);
    request.window = root;
    request.get_active = 1;
    static const xcb_protocol_request_t protocol { 2, &xcb_randr_id, XCB_RANDR_GET_MONITORS, 0 };
    iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = (4 - sizeof request % 4) % 4;
    return { xcb_send_request(connection, 0, parts + 2, &protocol) };
}

std::string ManagerNameOf(const xcb_get_property_reply_t* name)
{
    if (!name)
        return {};
    return { static_cast<const char*>(xcb_get_property_value(name)),
        static_cast<std::size_t>(xcb_get_property_value_length(name)) };
}

WindowManagerSupport WindowManagerSupportOf(
    const xcb_get_property_reply_t* check, const xcb_get_property_reply_t* supported, const X11Atoms& atoms)
{
    const xcb_window_t window = WindowIn(check);
    const bool present = window != XCB_WINDOW_NONE;
    return { present, window, present && Lists(supported, atoms.netWmFullscreenMonitors),
        present && Lists(supported, atoms.netWmStateFullscreen),
        present && Lists(supported, atoms.netMoveresizeWindow) };
}

std::vector<MonitorArea> MonitorsOf(const xcb_randr_get_monitors_reply_t* reply, const xcb_screen_t& screen)
{
    std::vector<MonitorArea> monitors;
    if (reply)
        for (auto each = xcb_randr_get_monitors_monitors_iterator(reply); each.rem > 0;
             xcb_randr_monitor_info_next(&each)) {
            const xcb_randr_monitor_info_t& info = *each.data;
            monitors.push_back({ info.name, info.x, info.y, info.width, info.height,
                static_cast<int>(info.width_in_millimeters), info.primary != 0 });
        }
    if (monitors.empty())
        monitors.push_back(
            { 0, 0, 0, screen.width_in_pixels, screen.height_in_pixels, screen.width_in_millimeters, true });
    return monitors;
}

std::variant<X11Display, std::string> LearnDisplay(X11Inbox& inbox, xcb_connection_t* connection, int screenNumber)
{
    X11Display display;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    display.screen = ScreenNumber(setup, screenNumber);
    if (!display.screen)
        return "the X server has no screen " + std::to_string(screenNumber);
    const xcb_screen_t& screen = *display.screen;
    display.screenWidth = screen.width_in_pixels;
    display.screenHeight = screen.height_in_pixels;
    const std::vector<VisualOffer> offers = VisualsOf(setup, screen);
    auto visual = ChooseVisual(screen.root_visual, offers, setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST);
    if (auto* refusal = std::get_if<std::string>(&visual))
        return *refusal;
    display.visual = std::get<ChosenVisual>(visual);

    // First batch: the atoms, the extensions, the pointer.
    X11AtomRequests atoms(connection);
    xcb_prefetch_extension_data(connection, &xcb_randr_id);
    xcb_prefetch_extension_data(connection, &xcb_shm_id);
    xcb_prefetch_extension_data(connection, &xcb_screensaver_id);
    xcb_prefetch_extension_data(connection, &xcb_input_id);
    xcb_prefetch_maximum_request_length(connection);
    const auto pointerCookie = xcb_query_pointer(connection, screen.root);
    // Xwayland from 23.1 on offers an extension of its name; every Xwayland names its RandR
    // outputs, and so its monitors, XWAYLAND0, XWAYLAND1 and on.
    static constexpr std::string_view xwaylandName = "XWAYLAND";
    const auto xwaylandExtension
        = xcb_query_extension(connection, static_cast<std::uint16_t>(xwaylandName.size()), xwaylandName.data());
    const std::string compositorSelection = "_NET_WM_CM_S" + std::to_string(screenNumber);
    const auto compositorAtom = xcb_intern_atom(
        connection, 0, static_cast<std::uint16_t>(compositorSelection.size()), compositorSelection.c_str());
    display.atoms = atoms.Collect(inbox);
    if (const auto extension = inbox.Await<xcb_query_extension_reply_t>(xwaylandExtension.sequence))
        display.xwayland = extension->present != 0;
    const X11Atoms& named = display.atoms;
    const auto pointer = inbox.Await<xcb_query_pointer_reply_t>(pointerCookie.sequence);
    if (pointer && pointer->same_screen)
        display.pointer = std::pair<int, int> { pointer->root_x, pointer->root_y };
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    const xcb_query_extension_reply_t* saver = xcb_get_extension_data(connection, &xcb_screensaver_id);
    display.screenSaverExtension = saver && saver->present;
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);

    // Second batch: the versions, the monitors (an error where RandR is older than 1.5) and
    // the window manager's word on what it supports.
    // The changes are selected before the monitors are read, in the same batch, so that none
    // made meanwhile goes unheard: a monitor defined anew is told by the root's ConfigureNotify
    // alone, a change of the outputs by RandR (asked after the version, which says to the server
    // which notices the program knows).
    const std::uint32_t rootChanges = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen.root, XCB_CW_EVENT_MASK, &rootChanges);
    std::optional<xcb_randr_query_version_cookie_t> randrVersion;
    std::optional<xcb_randr_get_monitors_cookie_t> monitorsCookie;
    if (randr && randr->present) {
        randrVersion = xcb_randr_query_version(connection, 1, 5);
        xcb_randr_select_input(connection, screen.root,
            XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE
                | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
        monitorsCookie = RequestMonitors(connection, screen.root);
    }
    std::optional<xcb_shm_query_version_cookie_t> shmVersion;
    if (shm && shm->present)
        shmVersion = xcb_shm_query_version(connection);
    // Also tells the server the program speaks XInput 2.2, which touch events need.
    std::optional<xcb_input_xi_query_version_cookie_t> inputVersion;
    if (input && input->present)
        inputVersion = xcb_input_xi_query_version(connection, 2, 2);
    const auto check = RootProperty(connection, screen.root, named.netSupportingWmCheck);
    const auto rootAttributes = xcb_get_window_attributes(connection, screen.root);
    const auto supported = RootProperty(connection, screen.root, named.netSupported);
    std::optional<xcb_get_selection_owner_cookie_t> compositorOwner;
    if (const auto atom = inbox.Await<xcb_intern_atom_reply_t>(compositorAtom.sequence))
        compositorOwner = xcb_get_selection_owner(connection, atom->atom);

    bool randr15 = false;
    if (randrVersion) {
        const auto version = inbox.Await<xcb_randr_query_version_reply_t>(randrVersion->sequence);
        randr15 = version && (version->major_version > 1 || version->minor_version >= 5);
        if (version && version->major_version >= 1 && version->minor_version >= 2)
            display.randrFirstEvent = randr->first_event;
    }
    if (monitorsCookie) {
        const auto monitors = inbox.Await<xcb_randr_get_monitors_reply_t>(monitorsCookie->sequence);
        display.monitors = MonitorsOf(randr15 ? monitors.get() : nullptr, screen);
    } else {
        display.monitors = MonitorsOf(nullptr, screen);
    }
    std::optional<xcb_get_atom_name_cookie_t> monitorName;
    if (!display.xwayland && display.monitors.front().name != XCB_ATOM_NONE)
        monitorName = xcb_get_atom_name(connection, display.monitors.front().name);
    if (shmVersion) {
        const auto version = inbox.Await<xcb_shm_query_version_reply_t>(shmVersion->sequence);
        display.sharedMemoryByFile = version
            && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2))
            && LocalSocket(connection);
    }
    if (inputVersion) {
        const auto version = inbox.Await<xcb_input_xi_query_version_reply_t>(inputVersion->sequence);
        if (version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2)))
            display.touchOpcode = input->major_opcode;
    }
    const auto checkReply = inbox.Await<xcb_get_property_reply_t>(check.sequence);
    // The manager's name, asked as soon as its window is known, while the other replies come.
    std::optional<xcb_get_property_cookie_t> managerName;
    if (const xcb_window_t window = WindowIn(checkReply.get()); window != XCB_WINDOW_NONE)
        managerName = xcb_get_property(connection, 0, window, named.netWmName, named.utf8String, 0, 64);
    const auto supportedReply = inbox.Await<xcb_get_property_reply_t>(supported.sequence);
    const WindowManagerSupport support = WindowManagerSupportOf(checkReply.get(), supportedReply.get(), named);
    display.windowManager = support.present;
    display.managerWindow = support.window;
    display.fullscreenMonitors = support.fullscreenMonitors;
    display.managerFullScreens = support.fullScreenState;
    display.managerMovesResizes = support.moveResize;
    // The root's events as all clients selected them: a window manager, EWMH or not, redirects
    // the map requests of the root's children.
    if (const auto attributes = inbox.Await<xcb_get_window_attributes_reply_t>(rootAttributes.sequence))
        display.managerRuns = (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
    if (monitorName)
        if (const auto name = inbox.Await<xcb_get_atom_name_reply_t>(monitorName->sequence))
            display.xwayland = std::string_view(
                xcb_get_atom_name_name(name.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())))
                                   .starts_with(xwaylandName);
    if (compositorOwner)
        if (const auto owner = inbox.Await<xcb_get_selection_owner_reply_t>(compositorOwner->sequence))
            display.compositor = CompositorOf(owner->owner, support, *xcb_get_setup(connection));
    if (managerName)
        display.managerName = ManagerNameOf(inbox.Await<xcb_get_property_reply_t>(managerName->sequence).get());
    return display;
}

}
