#pragma once

namespace runtime {

// The pointer's display count: raised by a show, lowered by a hide; the pointer shows
// only while the count is 0 or more. It starts at 0, with the pointer shown.
class CursorDisplayCount {
public:
    // Returns the new count.
    int Change(bool show) { return show ? ++count_ : --count_; }
    [[nodiscard]] int Count() const { return count_; }
    [[nodiscard]] bool PointerShown() const { return count_ >= 0; }

private:
    int count_ = 0;
};

}
