#include "runtime/ErrorText.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace runtime {

namespace {

// Long enough for any real display name or runtime path; a longer value is not one a user wrote.
constexpr std::size_t settingLimit = 80;

bool ContinuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}

std::string ErrnoText(int error)
{
    if (error == ENOMEM)
        return std::string(outOfMemory);
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string Shortened(std::string_view text, std::size_t limit)
{
    constexpr std::string_view ellipsis = "...";
    std::string_view kept = text;
    const bool cut = text.size() > limit;
    if (cut) {
        std::size_t end = limit > ellipsis.size() ? limit - ellipsis.size() : 0;
        while (end > 0 && ContinuesCharacter(text[end]))
            --end;
        kept = text.substr(0, end);
    }
    std::string shown;
    for (const char byte : kept) {
        const auto code = static_cast<unsigned char>(byte);
        if (byte == '\n')
            shown += "\\n";
        else if (byte == '\t')
            shown += "\\t";
        else if (code < 0x20 || code == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            shown += escaped;
        } else
            shown += byte;
    }
    if (cut)
        shown += ellipsis;
    return shown;
}

std::string Setting(std::string_view name, std::string_view value)
{
    return std::string(name) + "=" + Shortened(value, settingLimit);
}

}
