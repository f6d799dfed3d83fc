#pragma once

#include <cstdint>
#include <variant>

namespace runtime {

// A dynamically typed value: empty until assigned, then a 16-bit integer or a
// single-precision number.
using Variant = std::variant<std::monostate, std::int16_t, float>;

// The value as a single-precision number; empty reads as 0.
[[nodiscard]] inline float Single(const Variant& value)
{
    if (const auto* integer = std::get_if<std::int16_t>(&value))
        return *integer;
    if (const auto* number = std::get_if<float>(&value))
        return *number;
    return 0;
}

}
