#pragma once

#include <cstdint>
#include <vector>

// The geometry pattern for a client area, written from its description rather than from
// the runtime's drawing code: white centre row and column, a white frame on the outermost
// pixels, and a white midpoint circle around the centre, on black.
class PatternExpectation {
public:
    PatternExpectation(int width, int height)
        : width_(width)
        , height_(height)
        , white_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), false)
    {
        if (width <= 0 || height <= 0)
            return;
        centerColumn_ = width / 2; // floor of width / 2, also for odd widths
        centerRow_ = height / 2;
        for (int x = 0; x < width; ++x) {
            Mark(x, centerRow_);
            Mark(x, 0);
            Mark(x, height - 1);
        }
        for (int y = 0; y < height; ++y) {
            Mark(centerColumn_, y);
            Mark(0, y);
            Mark(width - 1, y);
        }
        radius_ = HalfRoundedToEven(width < height ? width : height);
        // For each column offset x of the first octant, the row offset y whose pixel
        // centre is nearest the circle: the largest y with (y - 1/2)^2 < r^2 - x^2.
        const std::int64_t r = radius_;
        for (std::int64_t x = 0;; ++x) {
            std::int64_t y = r;
            while (y > 0 && (2 * y - 1) * (2 * y - 1) >= 4 * (r * r - x * x))
                --y;
            if (x > y)
                break;
            for (const auto& [dx, dy] : { std::pair { x, y }, { y, x } })
                for (const int sx : { -1, 1 })
                    for (const int sy : { -1, 1 })
                        Mark(centerColumn_ + sx * dx, centerRow_ + sy * dy);
        }
    }

    [[nodiscard]] bool White(int x, int y) const
    {
        return white_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
    }
    [[nodiscard]] int Radius() const { return radius_; }
    [[nodiscard]] int CenterColumn() const { return centerColumn_; }
    [[nodiscard]] int CenterRow() const { return centerRow_; }

private:
    // Half of a whole number, rounded to the nearest whole number, halves to the even one.
    static int HalfRoundedToEven(int n)
    {
        const int half = n / 2;
        return n % 2 == 0 || half % 2 == 0 ? half : half + 1;
    }

    void Mark(std::int64_t x, std::int64_t y)
    {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            white_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = true;
    }

    int width_;
    int height_;
    std::vector<bool> white_;
    int centerColumn_ = 0;
    int centerRow_ = 0;
    int radius_ = 0;
};
