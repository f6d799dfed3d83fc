#include "form1/Form1.h"
#include "runtime/Application.h"
#include "runtime/DisplayOpening.h"
#include "runtime/ExitSignals.h"
#include "runtime/HostModules.h"
#include "runtime/kms/KmsHost.h"
#include "runtime/sessionbus/ScreenHold.h"
#include "runtime/wayland/RuntimeDirectory.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace {

// A desktop's idle timers are also held off through its session bus; the text console has no
// session services to ask (the kernel's blanking is its host's business).
bool OnDesktop(const runtime::Host& host) { return dynamic_cast<const runtime::KmsHost*>(&host) == nullptr; }

// Where the error line goes: stderr as the program was started with it, since a host may point
// descriptor 2 elsewhere for a while to catch what its libraries print.
int errorOutput = STDERR_FILENO;

// The program's one error line. Written in one call, without allocating, so that it can be
// written from any thread, however the program is ending.
void ReportError(std::string_view reason)
{
    constexpr std::string_view name = "displaytest: ";
    iovec parts[] = { { const_cast<char*>(name.data()), name.size() },
        { const_cast<char*>(reason.data()), reason.size() }, { const_cast<char*>("\n"), 1 } };
    (void)!writev(errorOutput, parts, 3);
}

// A forced end: the display does not answer, or a library would end the process itself. The
// desktop is left to the display server, which takes back the window of a client that is gone.
[[noreturn]] void EndAtOnce(const char* reason)
{
    // Once: a second forced end (a signal's and a display's that does not answer) waits for
    // the first to end the process, so there is one line.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set())
        for (;;)
            pause();
    ReportError(reason);
    _exit(1);
}

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether a Wayland client would find a compositor: a socket handed over, a named one, or the
// default name in the runtime directory. Without any, the text console needs no connect tried.
bool WaylandMayAnswer()
{
    if (Set("WAYLAND_SOCKET") || Set("WAYLAND_DISPLAY"))
        return true;
    const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeDirectory || !*runtimeDirectory)
        return false;
    const std::string socket = std::string(runtimeDirectory) + "/wayland-0";
    return access(socket.c_str(), F_OK) == 0;
}

// The host of a desktop, opened by its module (loaded only now, with its platform's libraries).
runtime::HostOpening OpenDesktopHost(const char* name, const char* title)
{
    auto loaded = runtime::LoadHostModule(name, title);
    if (auto* why = std::get_if<std::string>(&loaded))
        return std::move(*why);
    return std::get<const runtime::HostModule*>(loaded)->open(DISPLAYTEST_APP_ID);
}

// The one place that picks a host for the desktop the program was started on, in this order:
// a Wayland compositor that answers, then the X display, then the text console. A compositor the
// user named (WAYLAND_DISPLAY, WAYLAND_SOCKET) that cannot be had, with no DISPLAY, is the
// program's failure: the console is not what they asked for. Null once that is reported. A
// desktop's host that cannot be loaded is a display that cannot be opened, and said as one.
std::unique_ptr<runtime::Host> ChooseHost()
{
    // Before connecting, which takes WAYLAND_SOCKET from the environment.
    const bool named = Set("WAYLAND_DISPLAY") || Set("WAYLAND_SOCKET");
    std::string waylandFailure;
    if (WaylandMayAnswer()) {
        auto opened = OpenDesktopHost("wayland", "the Wayland host");
        if (auto* wayland = std::get_if<std::unique_ptr<runtime::Host>>(&opened))
            return std::move(*wayland);
        waylandFailure = std::move(std::get<std::string>(opened));
    } else {
        waylandFailure = runtime::wayland::RuntimeDirectoryFault();
    }
    if (!Set("DISPLAY") && named) {
        ReportError(runtime::CannotOpenLine(waylandFailure));
        return nullptr;
    }
    // Whatever is opened next names this too, should it fail as well.
    if (!waylandFailure.empty())
        runtime::NoteUnopenedDisplay(std::move(waylandFailure));
    if (Set("DISPLAY")) {
        auto opened = OpenDesktopHost("x11", "the X11 host");
        if (auto* x11 = std::get_if<std::unique_ptr<runtime::Host>>(&opened))
            return std::move(*x11);
        ReportError(runtime::CannotOpenLine(std::get<std::string>(opened)));
        return nullptr;
    }
    // No desktop: the text console, which says in one line when it has no screen to offer.
    return std::make_unique<runtime::KmsHost>();
}

}

// The program takes no command line: the keys and the mouse are its whole interface.
int main()
{
    if (const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3); saved >= 0)
        errorOutput = saved;
    runtime::WatchExitSignals(EndAtOnce);
    auto host = ChooseHost();
    if (!host)
        return 1;
    form1::Form1 form;
    const runtime::ExitReport report = runtime::Run(form, *host, [&] {
        if (OnDesktop(*host))
            runtime::sessionbus::HoldScreenOn(DISPLAYTEST_APP_ID);
    });
    host.reset(); // the pointer comes back and the window goes before anything is reported
    runtime::ExitFinished();
    if (!report.error.empty())
        ReportError(report.error);
    return report.status;
}
