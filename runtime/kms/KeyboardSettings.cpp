#include "runtime/kms/KeyboardSettings.h"

#include <fstream>
#include <sstream>

namespace runtime {

namespace {

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The value as the shell would give it, for the forms such a file uses: bare words, "double"
// and 'single' quotes, backslash escapes in double quotes, and a trailing # comment.
std::string ShellValue(std::string_view text)
{
    std::string value;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < text.size())
                value += text[++i];
            else
                value += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '\\' && i + 1 < text.size()) {
            value += text[++i];
        } else if (c == ' ' || c == '\t' || c == '#') {
            break;
        } else {
            value += c;
        }
    }
    return value;
}

}

KeyboardSettings ParseKeyboardSettings(std::string_view text)
{
    KeyboardSettings settings;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
        if (line.starts_with("export "))
            line = Trim(line.substr(7));
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || line.starts_with('#'))
            continue;
        const std::string_view name = line.substr(0, equals);
        const std::string value = ShellValue(line.substr(equals + 1));
        if (name == "XKBMODEL")
            settings.model = value;
        else if (name == "XKBLAYOUT")
            settings.layout = value;
        else if (name == "XKBVARIANT")
            settings.variant = value;
        else if (name == "XKBOPTIONS")
            settings.options = value;
    }
    return settings;
}

KeyboardSettings ReadKeyboardSettings(const char* path)
{
    std::ifstream file(path);
    if (!file)
        return {};
    std::ostringstream text;
    text << file.rdbuf();
    return ParseKeyboardSettings(text.str());
}

}
