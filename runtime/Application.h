#pragma once

#include "runtime/Event.h"
#include "runtime/Form.h"
#include "runtime/Host.h"
#include "runtime/TouchGesture.h"

#include <functional>
#include <optional>
#include <string>

namespace runtime {

// How the program ended: the exit status, and the line to report when it failed.
struct ExitReport {
    int status = 0;
    std::string error; // empty when the program ended normally
};

// Runs one form on one host: builds the window, raises Load before the window is first
// shown, then hands over events one at a time and presents a frame once the events at hand
// are handled, if they changed what is on the screen and the host can take it.
class Application {
public:
    using Clock = Host::Clock;

    // `now` tells the time to the touch rule; tests give a clock of their own.
    Application(Form& form, Host& host, Clock::time_point (*now)() = &Clock::now)
        : form_(form)
        , host_(host)
        , now_(now)
    {
    }

    // Builds and shows the window. Empty on success, otherwise why the display could
    // not be opened. A RuntimeError raised by Load propagates.
    [[nodiscard]] std::optional<std::string> Start();

    // Handles one event to its end, and presents what changed once no other event is at hand
    // and the host can take a frame. Returns false once the program has ended; a RuntimeError
    // raised by a handler propagates.
    bool Handle(const Event& event);

    [[nodiscard]] bool Ended() const { return ended_; }

    // Waits for the next event, no longer than a finger held on a touch screen may take to
    // become a right press.
    [[nodiscard]] Event WaitEvent();

private:
    void Dispatch(const Event& event);
    void PresentIfDue();
    void PresentFrame();

    Form& form_;
    Host& host_;
    Clock::time_point (*now_)();
    TouchGesture touch_;
    bool ended_ = false;
};

// Start, then events until the program ends or fails. shown, if given, is called once the window
// is shown with its first frame, before the first event.
[[nodiscard]] ExitReport Run(Form& form, Host& host, const std::function<void()>& shown = {});

}
