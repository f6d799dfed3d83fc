#include "runtime/XpmImage.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace runtime {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

struct Header {
    int width = 0;
    int height = 0;
    int colors = 0;
    int charsPerPixel = 0;
};

template <typename T> struct Parsed {
    std::optional<T> value;
    std::string error;
};

template <typename T> Parsed<T> Fail(std::string error) { return { std::nullopt, std::move(error) }; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> SplitWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        std::size_t end = at;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// Length of `text`, but looks at no more than `limit` characters, so that a row missing its
// terminator (or a huge one) is never walked to the end.
std::size_t BoundedLength(const char* text, std::size_t limit)
{
    std::size_t length = 0;
    while (length < limit && text[length] != '\0')
        ++length;
    return length;
}

// Quotes text for an error message, writing bytes that would not print as \xNN.
std::string Quoted(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "'";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out + "'";
}

std::optional<int> ParseCount(std::string_view word)
{
    int value = 0;
    auto [end, status] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (status != std::errc() || end != word.data() + word.size() || value < 0)
        return std::nullopt;
    return value;
}

Parsed<Header> ParseHeader(const char* line)
{
    if (line == nullptr)
        return Fail<Header>("XPM header is missing");
    const std::string_view text(line);
    std::vector<std::string_view> words = SplitWords(text);
    if (!words.empty() && words.back() == "XPMEXT")
        words.pop_back();                       // extensions follow the pixels, which is further than we read
    if (words.size() != 4 && words.size() != 6) // 6: with a hotspot, which we ignore
        return Fail<Header>("XPM header " + Quoted(text) + " should be \"width height colors chars-per-pixel\"");

    std::array<int, 4> counts {};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        std::optional<int> count = ParseCount(words[i]);
        if (!count)
            return Fail<Header>("XPM header " + Quoted(text) + ": " + Quoted(words[i]) + " is not a whole number");
        counts[i] = *count;
    }
    const Header header { counts[0], counts[1], counts[2], counts[3] };
    auto outside = [](int value, int low, int high) { return value < low || value > high; };
    const std::string limit = std::to_string(kXpmMaxSide);
    if (outside(header.width, 1, kXpmMaxSide) || outside(header.height, 1, kXpmMaxSide))
        return Fail<Header>("XPM header " + Quoted(text) + ": size must be 1 to " + limit + " pixels each way");
    if (outside(header.colors, 1, kXpmMaxColors))
        return Fail<Header>(
            "XPM header " + Quoted(text) + ": colour count must be 1 to " + std::to_string(kXpmMaxColors));
    if (outside(header.charsPerPixel, 1, 2))
        return Fail<Header>("XPM header " + Quoted(text) + ": only 1 or 2 characters per pixel are supported");
    return { header, {} };
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "#RGB", "#RRGGBB", "#RRRGGGBBB" or "#RRRRGGGGBBBB"; each channel is scaled to 8 bits.
std::optional<std::uint32_t> ParseHexColor(std::string_view digits)
{
    if (digits.empty() || digits.size() % 3 != 0 || digits.size() > 12)
        return std::nullopt;
    const std::size_t perChannel = digits.size() / 3;
    std::uint32_t argb = kOpaque;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < perChannel; ++i) {
            const int digit = HexDigit(digits[channel * perChannel + i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        const std::uint32_t byte = perChannel == 1 ? value * 17 : value >> (4 * (perChannel - 2));
        argb |= byte << (16 - 8 * channel);
    }
    return argb;
}

std::optional<std::uint32_t> ParseColorValue(std::string_view value)
{
    if (EqualsIgnoringCase(value, "None"))
        return 0u;
    if (!value.empty() && value.front() == '#')
        return ParseHexColor(value.substr(1));
    struct Named {
        std::string_view name;
        std::uint32_t rgb;
    };
    static constexpr std::array<Named, 10> kNames { {
        { "black", 0x000000 },
        { "white", 0xFFFFFF },
        { "red", 0xFF0000 },
        { "green", 0x00FF00 },
        { "blue", 0x0000FF },
        { "yellow", 0xFFFF00 },
        { "cyan", 0x00FFFF },
        { "magenta", 0xFF00FF },
        { "gray", 0xBEBEBE },
        { "grey", 0xBEBEBE },
    } };
    for (const Named& named : kNames) {
        if (EqualsIgnoringCase(value, named.name))
            return kOpaque | named.rgb;
    }
    return std::nullopt;
}

bool IsColorKey(std::string_view word)
{
    return word == "c" || word == "m" || word == "s" || word == "g" || word == "g4";
}

std::uint32_t PixelCode(const char* chars, int charsPerPixel)
{
    std::uint32_t code = 0;
    for (int i = 0; i < charsPerPixel; ++i)
        code = (code << 8) | static_cast<unsigned char>(chars[i]);
    return code;
}

struct ColorEntry {
    std::uint32_t code = 0;
    std::uint32_t argb = 0;
};

// One colour line: the pixel characters, then key/value pairs such as "c #FFD21A" or
// "s background". Only the `c` value is used; a value may span words ("c light gray").
Parsed<ColorEntry> ParseColorLine(const char* line, int number, int charsPerPixel)
{
    const std::string where = "XPM colour line " + std::to_string(number);
    if (line == nullptr)
        return Fail<ColorEntry>(where + " is missing");
    const auto width = static_cast<std::size_t>(charsPerPixel);
    if (BoundedLength(line, width) < width)
        return Fail<ColorEntry>(where + " " + Quoted(line) + " is shorter than its pixel code");
    const std::string_view text(line);

    std::string_view key;
    std::string colorValue;
    bool hasColor = false;
    for (std::string_view word : SplitWords(text.substr(width))) {
        if (IsColorKey(word)) {
            key = word;
            if (key == "c") {
                if (hasColor)
                    return Fail<ColorEntry>(where + " " + Quoted(text) + " has two c values");
                hasColor = true;
            }
        } else if (key.empty()) {
            return Fail<ColorEntry>(
                where + " " + Quoted(text) + ": unknown key " + Quoted(word) + " (expected c, m, s, g or g4)");
        } else if (key == "c") {
            if (!colorValue.empty())
                colorValue += ' ';
            colorValue += word;
        }
    }
    if (!hasColor || colorValue.empty())
        return Fail<ColorEntry>(where + " " + Quoted(text) + " has no c (colour) value");
    const std::optional<std::uint32_t> argb = ParseColorValue(colorValue);
    if (!argb)
        return Fail<ColorEntry>(where + " " + Quoted(text) + ": unknown colour " + Quoted(colorValue));
    return { ColorEntry { PixelCode(line, charsPerPixel), *argb }, {} };
}

} // namespace

XpmDecodeResult DecodeXpm(const char* const* xpm)
{
    if (xpm == nullptr)
        return { std::nullopt, "XPM picture is null" };
    const Parsed<Header> parsedHeader = ParseHeader(xpm[0]);
    if (!parsedHeader.value)
        return { std::nullopt, parsedHeader.error };
    const Header header = *parsedHeader.value;

    std::unordered_map<std::uint32_t, std::uint32_t> colorOf;
    for (int i = 0; i < header.colors; ++i) {
        const Parsed<ColorEntry> entry = ParseColorLine(xpm[1 + i], i + 1, header.charsPerPixel);
        if (!entry.value)
            return { std::nullopt, entry.error };
        if (!colorOf.emplace(entry.value->code, entry.value->argb).second)
            return { std::nullopt,
                "XPM colour line " + std::to_string(i + 1) + " " + Quoted(xpm[1 + i])
                    + " repeats an earlier pixel code" };
    }

    const auto rowLength = static_cast<std::size_t>(header.width * header.charsPerPixel);
    Image image { header.width, header.height, {} };
    image.argb.reserve(static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height));
    for (int y = 0; y < header.height; ++y) {
        const char* row = xpm[1 + header.colors + y];
        const std::string where = "XPM pixel row " + std::to_string(y + 1);
        if (row == nullptr)
            return { std::nullopt,
                where + " is missing (the header promises " + std::to_string(header.height) + " rows)" };
        const std::size_t length = BoundedLength(row, rowLength + 1);
        if (length != rowLength)
            return { std::nullopt,
                where + " is " + (length > rowLength ? "longer" : "shorter") + " than " + std::to_string(rowLength)
                    + " characters" };
        for (int x = 0; x < header.width; ++x) {
            const char* pixel = row + static_cast<std::size_t>(x * header.charsPerPixel);
            const auto found = colorOf.find(PixelCode(pixel, header.charsPerPixel));
            if (found == colorOf.end())
                return { std::nullopt,
                    where + ", column " + std::to_string(x + 1) + ": "
                        + Quoted(std::string_view(pixel, static_cast<std::size_t>(header.charsPerPixel)))
                        + " is not one of the picture's colours" };
            image.argb.push_back(found->second);
        }
    }
    return { std::move(image), {} };
}

} // namespace runtime
