#pragma once

namespace runtime {

// The keyboard mode the console is given back with: the one it had at the start when a shell can
// be typed at in it (K_XLATE, K_UNICODE); otherwise the one the console normally runs with,
// K_UNICODE on a UTF-8 console and K_XLATE on another. A keyboard found off (K_OFF) or raw
// (K_RAW, K_MEDIUMRAW) was left so by a program that died holding the console: giving that back
// would leave the console dead.
[[nodiscard]] int KeyboardModeToGiveBack(int foundMode, bool utf8Console);
// The same for this machine's console, which is asked whether it is UTF-8 only when the found
// mode is not kept.
[[nodiscard]] int KeyboardModeToGiveBack(int foundMode);

// Whether the kernel starts its consoles in UTF-8 (the vt module's default_utf8, on unless the
// kernel was told otherwise); `path` is for tests.
[[nodiscard]] bool ConsoleIsUtf8(const char* path = "/sys/module/vt/parameters/default_utf8");

}
