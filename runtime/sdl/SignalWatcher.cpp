#include "runtime/sdl/SignalWatcher.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace runtime {

namespace {

std::atomic<int> signalsReceived { 0 };

sigset_t WatchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Long enough for any normal exit, which asks the display server for a few things.
constexpr timespec exitGrace { 5, 0 };

void Watch(sigset_t set)
{
    int signal = 0;
    while (sigwait(&set, &signal) != 0) { }
    signalsReceived.store(1);
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit); // wakes the event loop; fails harmlessly before SDL is up

    // The normal exit waits on the display server; one that has stopped answering would
    // hold it for ever. Another signal, or the grace running out, ends the process here.
    while (sigtimedwait(&set, nullptr, &exitGrace) < 0 && errno == EINTR) { }
    _exit(0);
}

}

void SignalWatcher::Start()
{
    static std::once_flag started;
    std::call_once(started, [] {
        // A display server that hangs up makes the next write fail; Xlib then reports it
        // in one line, where SIGPIPE would end the process without a word.
        std::signal(SIGPIPE, SIG_IGN);
        const sigset_t set = WatchedSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        try {
            std::thread(Watch, set).detach();
        } catch (const std::system_error&) {
            // No thread to be had (a tight memory limit): the signals keep their own
            // action and end the process at once, which still gives the display back.
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        }
    });
}

bool SignalWatcher::Received() { return signalsReceived.load() > 0; }

}
