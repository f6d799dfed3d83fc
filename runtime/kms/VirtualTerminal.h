#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace runtime {

// The virtual terminal the program shows on, when no seat daemon looks after it: in graphics mode
// with its keyboard off while the program runs, and switched away from and back to by the
// program's leave (VT_PROCESS), which the kernel asks for by signals that are read from a
// descriptor. It is given back in text mode with a keyboard a shell can be typed at (see
// ConsoleRestore) when it is released or destroyed, and however else the program ends.
class VirtualTerminal {
public:
    // The virtual terminal the program was started on; when it was started on another kind of
    // terminal, the one in front if it shows text and the program may open it. nullptr when
    // there is none of either.
    [[nodiscard]] static std::unique_ptr<VirtualTerminal> OfConsole();
    ~VirtualTerminal();
    VirtualTerminal(const VirtualTerminal&) = delete;
    VirtualTerminal& operator=(const VirtualTerminal&) = delete;

    // Graphics mode, keyboard off, switching by the program's leave. Empty on success, else why not.
    [[nodiscard]] std::optional<std::string> Take();
    // Text mode, the keyboard as it was (or as the console normally has it, when it was found off)
    // and switching in the kernel's hands; idempotent.
    void Release();

    // Readable when the kernel asks to switch away or tells that the terminal is back.
    [[nodiscard]] static int SwitchFd();
    enum class Request : std::uint8_t { None, Leave, Return };
    // The next request from the kernel; the caller answers Leave by AllowLeave once it has let
    // go of the screen, and Return by AcknowledgeReturn before it takes the screen again.
    [[nodiscard]] Request TakeRequest();
    void AllowLeave();
    void AcknowledgeReturn();

    // Shows virtual terminal `terminal` (Ctrl+Alt+Fn, which the kernel no longer sees).
    void Activate(int terminal);

private:
    VirtualTerminal(int fd, int number)
        : fd_(fd)
        , number_(number)
    {
    }

    int fd_;
    int number_;
    bool taken_ = false;
};

}
