#include "harness/ScreenImage.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace window_test {

std::string Describe(ScreenSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

std::string Describe(Rect rect)
{
    return Describe(rect.size) + "+" + std::to_string(rect.x) + "+" + std::to_string(rect.y);
}

std::string HexColour(Rgb colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(colour));
    return text;
}

ScreenImage::ScreenImage(ScreenSize size, Rgb fill)
    : size_(size)
    , pixels_(
          static_cast<std::size_t>(std::max(size.width, 0)) * static_cast<std::size_t>(std::max(size.height, 0)), fill)
{
}

namespace {

// Walks every pixel, and describes the ones where expected_at(x, y) disagrees with the image.
template <typename ExpectedAt>
testing::AssertionResult CompareEveryPixel(const ScreenImage& actual, ExpectedAt expected_at)
{
    long differing = 0;
    int first_x = 0, first_y = 0;
    int left = actual.Width(), top = actual.Height(), right = -1, bottom = -1;
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            if (actual.At(x, y) == expected_at(x, y))
                continue;
            if (differing++ == 0) {
                first_x = x;
                first_y = y;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (differing == 0)
        return testing::AssertionSuccess();
    const long total = static_cast<long>(actual.Width()) * actual.Height();
    return testing::AssertionFailure() << differing << " of " << total << " pixels differ, all within (" << left << ", "
                                       << top << ")-(" << right << ", " << bottom << "); the first, at (" << first_x
                                       << ", " << first_y << "), is " << HexColour(actual.At(first_x, first_y))
                                       << " where " << HexColour(expected_at(first_x, first_y)) << " was expected";
}

} // namespace

testing::AssertionResult IsSolid(const ScreenImage& image, Rgb expected)
{
    if (image.Width() <= 0 || image.Height() <= 0)
        return testing::AssertionFailure() << "the image is empty (" << Describe(image.Size()) << ")";
    return CompareEveryPixel(image, [expected](int, int) { return expected; });
}

testing::AssertionResult MatchesImage(const ScreenImage& actual, const ScreenImage& expected)
{
    if (actual.Size() != expected.Size())
        return testing::AssertionFailure()
            << "the image is " << Describe(actual.Size()) << ", " << Describe(expected.Size()) << " was expected";
    return CompareEveryPixel(actual, [&expected](int x, int y) { return expected.At(x, y); });
}

ScreenImage Crop(const ScreenImage& image, Rect area)
{
    ScreenImage part(area.size, black);
    for (int y = 0; y < area.size.height; ++y)
        for (int x = 0; x < area.size.width; ++x)
            part.Set(x, y, image.At(area.x + x, area.y + y));
    return part;
}

long CountPixels(const ScreenImage& image, Rgb colour)
{
    long count = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            count += image.At(x, y) == colour;
    return count;
}

ScreenCheck Solid(Rgb expected)
{
    return [expected](const ScreenImage& image) { return IsSolid(image, expected); };
}

ScreenCheck SameAs(ScreenImage expected)
{
    return [expected = std::move(expected)](const ScreenImage& image) { return MatchesImage(image, expected); };
}

ScreenCheck Within(Rect area, ScreenCheck inside, Rgb outside)
{
    return [area, inside = std::move(inside), outside](const ScreenImage& image) -> testing::AssertionResult {
        if (area.x < 0 || area.y < 0 || area.x + area.size.width > image.Width()
            || area.y + area.size.height > image.Height())
            return testing::AssertionFailure()
                << Describe(area) << " does not lie within the screen of " << Describe(image.Size());
        if (auto within = inside(Crop(image, area)); !within)
            return testing::AssertionFailure() << "within " << Describe(area) << ": " << within.message();
        ScreenImage expected(image.Size(), outside);
        for (int y = 0; y < area.size.height; ++y)
            for (int x = 0; x < area.size.width; ++x)
                expected.Set(area.x + x, area.y + y, image.At(area.x + x, area.y + y));
        if (auto around = MatchesImage(image, expected); !around)
            return testing::AssertionFailure() << "outside " << Describe(area) << " (where " << HexColour(outside)
                                               << " belongs): " << around.message();
        return testing::AssertionSuccess();
    };
}

bool WritePpm(const ScreenImage& image, const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << image.Width() << ' ' << image.Height() << "\n255\n";
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb pixel = image.At(x, y);
            const char rgb[3]
                = { static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel) };
            file.write(rgb, sizeof rgb);
        }
    }
    return static_cast<bool>(file);
}

std::string SaveForInspection(const ScreenImage& image)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "screen";
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == ' '; }, '_');
    const std::string path = (std::filesystem::current_path() / (name + ".ppm")).string();
    if (!WritePpm(image, path))
        return {};
    return " (the screen is saved as " + path + ")";
}

} // namespace window_test
