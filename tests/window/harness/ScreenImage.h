#pragma once
// What the X server shows, as plain pixels, and the checks tests make on it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace window_test {

// A pixel as 0xRRGGBB, the way the tests write expected colours.
using Rgb = std::uint32_t;

inline constexpr Rgb black = 0x000000;
inline constexpr Rgb white = 0xFFFFFF;
inline constexpr Rgb red = 0xFF0000;
inline constexpr Rgb green = 0x00FF00;
inline constexpr Rgb blue = 0x0000FF;

struct ScreenSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// A part of the screen, e.g. one monitor: its top-left pixel and its size.
struct Rect {
    int x = 0;
    int y = 0;
    ScreenSize size;
    friend bool operator==(const Rect&, const Rect&) = default;
};

std::string Describe(ScreenSize size); // "1024x768"
std::string Describe(Rect rect);       // "1024x768+1280+0"
inline void PrintTo(ScreenSize size, std::ostream* out) { *out << Describe(size); }
std::string HexColour(Rgb colour); // "0xFF0000"

class ScreenImage {
public:
    ScreenImage() = default;
    ScreenImage(ScreenSize size, Rgb fill);

    [[nodiscard]] ScreenSize Size() const { return size_; }
    [[nodiscard]] int Width() const { return size_.width; }
    [[nodiscard]] int Height() const { return size_.height; }
    [[nodiscard]] Rgb At(int x, int y) const { return pixels_[Index(x, y)]; }
    void Set(int x, int y, Rgb colour) { pixels_[Index(x, y)] = colour; }

private:
    [[nodiscard]] std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width) + static_cast<std::size_t>(x);
    }

    ScreenSize size_;
    std::vector<Rgb> pixels_;
};

// The pixels of image within area, which must lie inside it.
[[nodiscard]] ScreenImage Crop(const ScreenImage& image, Rect area);

// Checks that say on failure how many pixels differ, where the first one is and what it holds.
testing::AssertionResult IsSolid(const ScreenImage& image, Rgb expected);
testing::AssertionResult MatchesImage(const ScreenImage& actual, const ScreenImage& expected);
[[nodiscard]] long CountPixels(const ScreenImage& image, Rgb colour);

// The same checks as values, for waiting until the screen passes one.
using ScreenCheck = std::function<testing::AssertionResult(const ScreenImage&)>;
ScreenCheck Solid(Rgb expected);
ScreenCheck SameAs(ScreenImage expected);
// Passes if the pixels within area pass inside, and every pixel outside it is outside.
ScreenCheck Within(Rect area, ScreenCheck inside, Rgb outside);

// Writes image as a binary PPM; returns false if the file cannot be written.
bool WritePpm(const ScreenImage& image, const std::string& path);

// Saves image beside the test run, named after the running test, and returns a note with the path
// to add to a failure message (empty if it could not be saved).
std::string SaveForInspection(const ScreenImage& image);

} // namespace window_test
