#include "runtime/AnswerWatch.h"

#include "runtime/ExitSignals.h"

#include <csignal>
#include <system_error>

namespace runtime {

AnswerWatch::AnswerWatch(std::chrono::milliseconds bound, std::string line)
    : line_(std::move(line))
{
    // Every signal stays with the threads that handle them.
    sigset_t all;
    sigset_t kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);
    try {
        watcher_ = std::thread([this, bound] {
            std::unique_lock held(lock_);
            if (!answered_.wait_for(held, bound, [this] { return done_; }))
                EndNow(line_.c_str());
        });
    } catch (const std::system_error&) {
        // No thread to be had (a limit on processes or memory): the wait goes unbounded, as
        // without this, and an exit signal still ends it.
    }
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

AnswerWatch::~AnswerWatch()
{
    {
        const std::lock_guard held(lock_);
        done_ = true;
    }
    answered_.notify_one();
    if (watcher_.joinable())
        watcher_.join();
}

}
