// What the tests ask of KWin, as a program of its own: KWin answers its screenshot calls and
// offers fake input only to clients of its own user, which the tests, run as root, are not.
//
//   kwin-tool screenshot   the active output in its device pixels, through KWin's ScreenShot2
//                          D-Bus interface, on stdout as "WIDTH HEIGHT\n" and then one 0xRRGGBB
//                          word a pixel, row by row
//   kwin-tool key CODE [TIMES]  presses and releases the key (a Linux key code) through fake
//                          input, TIMES times (1) as fast as KWin takes them
//   kwin-tool scale VALUE  sets the output's scale ("1.25") through KWin's output management, as
//                          the desktop's display settings do, and returns once KWin applied it
//   kwin-tool touch FD     a touch screen through fake input, driven by lines read from the
//                          descriptor FD: "down ID X Y", "motion ID X Y" (in the layout's
//                          logical units), "up ID", "cancel"; each is sent with a frame, and
//                          "ok" written on stdout once KWin has it (and once at first, when
//                          KWin's seat has the touch screen). Its touches end with it.
#include "fake-input-client.h"
#include "kde-output-device-v2-client.h"
#include "kde-output-management-v2-client.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& what)
{
    std::fprintf(stderr, "kwin-tool: %s\n", what.c_str());
    return 1;
}

// The options {"native-resolution": true}.
void AppendOptions(DBusMessageIter& arguments)
{
    DBusMessageIter options, entry, value;
    dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
    dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* key = "native-resolution";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "b", &value);
    const dbus_bool_t yes = TRUE;
    dbus_message_iter_append_basic(&value, DBUS_TYPE_BOOLEAN, &yes);
    dbus_message_iter_close_container(&entry, &value);
    dbus_message_iter_close_container(&options, &entry);
    dbus_message_iter_close_container(&arguments, &options);
}

// The whole-number results (width, height, stride, format) of the reply's a{sv}.
bool ReadResults(
    DBusMessage* reply, std::uint32_t& width, std::uint32_t& height, std::uint32_t& stride, std::uint32_t& format)
{
    DBusMessageIter results, entry, value;
    if (!dbus_message_iter_init(reply, &results) || dbus_message_iter_get_arg_type(&results) != DBUS_TYPE_ARRAY)
        return false;
    DBusMessageIter entries;
    dbus_message_iter_recurse(&results, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entries)) {
        dbus_message_iter_recurse(&entries, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_UINT32)
            continue;
        std::uint32_t number = 0;
        dbus_message_iter_get_basic(&value, &number);
        if (std::strcmp(key, "width") == 0)
            width = number;
        else if (std::strcmp(key, "height") == 0)
            height = number;
        else if (std::strcmp(key, "stride") == 0)
            stride = number;
        else if (std::strcmp(key, "format") == 0)
            format = number;
    }
    return width > 0 && height > 0 && stride >= width * 4;
}

constexpr std::uint32_t qimageRgb32 = 4; // QImage's formats: 0xffRRGGBB words
constexpr std::uint32_t qimageArgb32 = 5;
constexpr std::uint32_t qimageArgb32Premultiplied = 6;

int Screenshot()
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
    if (!bus)
        return Fail(std::string("no session bus: ") + error.message);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return Fail("pipe");
    DBusMessage* call = dbus_message_new_method_call(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureActiveScreen");
    DBusMessageIter arguments;
    dbus_message_iter_init_append(call, &arguments);
    AppendOptions(arguments);
    dbus_message_iter_append_basic(&arguments, DBUS_TYPE_UNIX_FD, &pipeFds[1]);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 10'000, &error);
    dbus_message_unref(call);
    close(pipeFds[1]);
    if (!reply)
        return Fail(std::string("KWin did not take the screenshot: ") + error.message);
    std::uint32_t width = 0, height = 0, stride = 0, format = 0;
    if (!ReadResults(reply, width, height, stride, format))
        return Fail("KWin's answer has no image size");
    dbus_message_unref(reply);
    if (format != qimageRgb32 && format != qimageArgb32 && format != qimageArgb32Premultiplied)
        return Fail("KWin sent an image of a format this does not read: " + std::to_string(format));

    std::vector<std::uint8_t> image(static_cast<std::size_t>(stride) * height);
    std::size_t got = 0;
    while (got < image.size()) {
        const ssize_t n = read(pipeFds[0], image.data() + got, image.size() - got);
        if (n <= 0)
            return Fail("the image ended early");
        got += static_cast<std::size_t>(n);
    }
    std::printf("%u %u\n", width, height);
    std::vector<std::uint32_t> row(width);
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), image.data() + static_cast<std::size_t>(y) * stride, width * 4);
        for (std::uint32_t& word : row)
            word &= 0xFFFFFF;
        std::fwrite(row.data(), 4, width, stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

org_kde_kwin_fake_input* fakeInput = nullptr;
kde_output_management_v2* outputManagement = nullptr;
kde_output_device_v2* outputDevice = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    else if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0)
        outputManagement = static_cast<kde_output_management_v2*>(
            wl_registry_bind(registry, name, &kde_output_management_v2_interface, 1));
    else if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0 && !outputDevice)
        outputDevice = static_cast<kde_output_device_v2*>(
            wl_registry_bind(registry, name, &kde_output_device_v2_interface, std::min(version, 2u)));
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) { }

// Connects to KWin and binds the globals the verbs below use; null if KWin does not answer.
wl_display* ConnectAndBind(wl_registry*& registry)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = { Global, GlobalRemove };
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    return display;
}

// Connects to KWin, asks its fake input for leave to send input (KWin shows `reason`), and
// runs use; then lets go of the fake input and the connection.
int WithFakeInput(const char* reason, const std::function<int(wl_display*)>& use)
{
    wl_registry* registry = nullptr;
    wl_display* display = ConnectAndBind(registry);
    if (!display)
        return Fail("cannot connect to KWin");
    if (!fakeInput)
        return Fail("KWin offers no fake input of version 4");
    org_kde_kwin_fake_input_authenticate(fakeInput, "displaytest tests", reason);
    const int status = use(display);
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}

int Key(std::uint32_t code, long times)
{
    return WithFakeInput("typing keys", [&](wl_display* display) {
        for (long i = 0; i < times; ++i) {
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, 1);
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, 0);
            // Each press goes as soon as KWin takes it: a flood, none lost on the way.
            while (wl_display_flush(display) < 0) {
                pollfd writable { wl_display_get_fd(display), POLLOUT, 0 };
                if (errno != EAGAIN || (poll(&writable, 1, -1) < 0 && errno != EINTR))
                    return Fail("KWin dropped the connection");
            }
        }
        return wl_display_roundtrip(display) >= 0 ? 0 : Fail("KWin dropped the connection");
    });
}

int Touch(int commands)
{
    return WithFakeInput("touching the screen", [&](wl_display* display) {
        // KWin's seat has a touch screen from here on.
        if (wl_display_roundtrip(display) < 0)
            return Fail("KWin dropped the connection");
        std::fputs("ok\n", stdout);
        std::fflush(stdout);
        FILE* input = fdopen(commands, "r");
        if (!input)
            return Fail("cannot read the commands");
        char line[256];
        while (std::fgets(line, sizeof line, input)) {
            char verb[16] = {};
            unsigned id = 0;
            double x = 0;
            double y = 0;
            const int read = std::sscanf(line, "%15s %u %lf %lf", verb, &id, &x, &y);
            const std::string command = read >= 1 ? verb : "";
            if (command == "down" && read == 4)
                org_kde_kwin_fake_input_touch_down(fakeInput, id, wl_fixed_from_double(x), wl_fixed_from_double(y));
            else if (command == "motion" && read == 4)
                org_kde_kwin_fake_input_touch_motion(fakeInput, id, wl_fixed_from_double(x), wl_fixed_from_double(y));
            else if (command == "up" && read == 2)
                org_kde_kwin_fake_input_touch_up(fakeInput, id);
            else if (command == "cancel" && read == 1)
                org_kde_kwin_fake_input_touch_cancel(fakeInput);
            else
                return Fail("not a touch command: " + std::string(line));
            org_kde_kwin_fake_input_touch_frame(fakeInput);
            if (wl_display_roundtrip(display) < 0)
                return Fail("KWin dropped the connection");
            std::fputs("ok\n", stdout);
            std::fflush(stdout);
        }
        return 0;
    });
}

// The configuration's answer: 1 applied, -1 failed, 0 none yet.
void Applied(void* data, kde_output_configuration_v2*) { *static_cast<int*>(data) = 1; }
void Failed(void* data, kde_output_configuration_v2*) { *static_cast<int*>(data) = -1; }

int Scale(double scale)
{
    wl_registry* registry = nullptr;
    wl_display* display = ConnectAndBind(registry);
    if (!display)
        return Fail("cannot connect to KWin");
    if (!outputManagement || !outputDevice)
        return Fail("KWin offers no output management");
    kde_output_configuration_v2* configuration = kde_output_management_v2_create_configuration(outputManagement);
    int answer = 0;
    const kde_output_configuration_v2_listener configurationListener = {
        .applied = Applied,
        .failed = Failed,
#ifdef KDE_OUTPUT_CONFIGURATION_V2_FAILURE_REASON_SINCE_VERSION
        // An event of version 12, above the version bound: never sent, named for newer files.
        .failure_reason = [](void*, kde_output_configuration_v2*, const char*) {},
#endif
    };
    kde_output_configuration_v2_add_listener(configuration, &configurationListener, &answer);
    kde_output_configuration_v2_scale(configuration, outputDevice, wl_fixed_from_double(scale));
    kde_output_configuration_v2_apply(configuration);
    while (answer == 0 && wl_display_dispatch(display) >= 0) { }
    kde_output_configuration_v2_destroy(configuration);
    wl_display_disconnect(display);
    return answer == 1 ? 0 : Fail("KWin did not apply the scale");
}

}

int main(int argc, char** argv)
{
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "screenshot" && argc == 2)
        return Screenshot();
    if (verb == "key" && (argc == 3 || argc == 4))
        return Key(static_cast<std::uint32_t>(std::stoul(argv[2])), argc == 4 ? std::stol(argv[3]) : 1);
    if (verb == "scale" && argc == 3)
        return Scale(std::stod(argv[2]));
    if (verb == "touch" && argc == 3)
        return Touch(std::stoi(argv[2]));
    return Fail("usage: kwin-tool screenshot | key CODE [TIMES] | scale VALUE | touch FD");
}
