// Loaded into the program by a test (LD_PRELOAD): holds the program right after it has taken in
// the first list of RandR monitors it asked for, until the test has changed the monitors. The
// test names a folder in DISPLAYTEST_TEST_HOLD: the program makes "read" there once it holds, and
// goes on once "go" is there (or after 10 s).

#include <xcb/randr.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using Iterator = xcb_randr_monitor_info_iterator_t (*)(const xcb_randr_get_monitors_reply_t*);

Iterator RealIterator()
{
    // Where libxcb-randr is: loaded by now with the program's X11 host, in its own scope.
    void* library = dlopen("libxcb-randr.so.0", RTLD_NOW | RTLD_NOLOAD);
    return library ? reinterpret_cast<Iterator>(dlsym(library, "xcb_randr_get_monitors_monitors_iterator")) : nullptr;
}

void HoldOnce()
{
    static std::atomic<bool> held { false };
    const char* folder = std::getenv("DISPLAYTEST_TEST_HOLD");
    if (!folder || held.exchange(true))
        return;
    const std::string read = std::string(folder) + "/read";
    const std::string go = std::string(folder) + "/go";
    close(open(read.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    const timespec pause { 0, 1'000'000 };
    for (int waited = 0; waited < 10'000 && access(go.c_str(), F_OK) != 0; ++waited)
        nanosleep(&pause, nullptr);
}

}

extern "C" xcb_randr_monitor_info_iterator_t xcb_randr_get_monitors_monitors_iterator(
    const xcb_randr_get_monitors_reply_t* reply)
{
    static const Iterator real = RealIterator();
    HoldOnce();
    if (!real)
        std::abort();
    return real(reply);
}
