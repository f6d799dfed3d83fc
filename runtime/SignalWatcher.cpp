#include "runtime/SignalWatcher.h"

#include <SDL.h>

#include <csignal>
#include <mutex>
#include <pthread.h>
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

void Watch(sigset_t set)
{
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        if (signalsReceived.fetch_add(1) > 0)
            _exit(0); // asked again while already ending
        SDL_Event quit {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit); // wakes the event loop; fails harmlessly before SDL is up
    }
}

}

void SignalWatcher::Start()
{
    static std::once_flag started;
    std::call_once(started, [] {
        const sigset_t set = WatchedSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread(Watch, set).detach();
    });
}

bool SignalWatcher::Received() { return signalsReceived.load() > 0; }

}
