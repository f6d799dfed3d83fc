#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace runtime {

// Bounds a wait that no timeout can be put on (a library's own blocking read of a display's
// first answer): unless this is destroyed within `bound`, the program ends with `line` and status
// 1 (EndNow), from a thread of its own.
class AnswerWatch {
public:
    AnswerWatch(std::chrono::milliseconds bound, std::string line);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

private:
    std::string line_; // made beforehand: ending allocates nothing
    std::mutex lock_;
    std::condition_variable answered_;
    bool done_ = false;
    std::thread watcher_;
};

}
