#pragma once
// A display number with no X server on it, held for the test so that no server starts there.

#include <string>

namespace window_test {

class UnusedDisplay {
public:
    // Throws std::runtime_error if no free number is found.
    UnusedDisplay();
    ~UnusedDisplay();
    UnusedDisplay(const UnusedDisplay&) = delete;
    UnusedDisplay& operator=(const UnusedDisplay&) = delete;

    [[nodiscard]] std::string Name() const { return ":" + std::to_string(number_); }

private:
    int number_ = -1;
    std::string lock_path_;
};

} // namespace window_test
