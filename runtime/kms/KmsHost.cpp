#include "runtime/kms/KmsHost.h"

#include "runtime/ErrorText.h"
#include "runtime/ExitSignals.h"
#include "runtime/PollTimeout.h"
#include "runtime/RuntimeError.h"
#include "runtime/kms/FrameBufferScreen.h"
#include "runtime/kms/KeyboardSettings.h"
#include "runtime/kms/KmsScreen.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <utility>
#include <vector>

namespace runtime {

KmsHost::~KmsHost() { DestroyWindow(); }

std::optional<std::string> KmsHost::BuildWindow(const DesignedProperties& /*properties*/)
{
    // Directly where the program may, else through the seat's daemon.
    auto failure = Build(SeatAccess::Direct());
    if (failure && failure->refused) {
        if (auto daemon
            = SeatAccess::ThroughDaemon({ .disabled = [this] { Leave(); }, .enabled = [this] { Return(); } }))
            failure = Build(std::move(daemon));
    }
    if (failure)
        return failure->reason;
    built_ = true;
    return std::nullopt;
}

std::optional<OpenFailure> KmsHost::Build(std::unique_ptr<SeatAccess> seat)
{
    DestroyWindow();
    seat_ = std::move(seat);
    if (auto failure = OpenScreen()) {
        DestroyWindow();
        return failure;
    }
    twipsPerPixel_ = screen_->TwipsPerPixel();
    inputs_.SetScreenSize(screen_->Width(), screen_->Height());
    if (!seat_->Managed()) {
        terminal_ = VirtualTerminal::OfConsole();
        if (terminal_) {
            if (auto error = terminal_->Take()) {
                DestroyWindow();
                return OpenFailure { .reason = *error };
            }
        }
    }
    // Without a terminal of its own the keys would also reach the shell of the one in front.
    const bool grab = !seat_->Managed() && !terminal_;
    if (auto failure = inputs_.Open(*seat_, grab)) {
        DestroyWindow();
        return failure;
    }
    return std::nullopt;
}

// A DRM device's; where the machine has none, the firmware's frame buffer.
std::optional<OpenFailure> KmsHost::OpenScreen()
{
    auto drm = std::make_unique<KmsScreen>();
    auto failure = drm->Open(*seat_);
    if (!failure) {
        screen_ = std::move(drm);
        return std::nullopt;
    }
    if (!failure->absent)
        return failure;
    drm.reset();
    auto frameBuffer = std::make_unique<FrameBufferScreen>();
    failure = frameBuffer->Open(*seat_);
    if (!failure)
        screen_ = std::move(frameBuffer);
    return failure;
}

void KmsHost::ShowWindow() { shown_ = true; }

void KmsHost::DestroyWindow()
{
    built_ = false;
    shown_ = false;
    inputs_.CloseAll();
    // The console's frame back on the CRTC before text mode, so that the text is what shows.
    if (screen_ && active_)
        screen_->Restore();
    if (terminal_)
        terminal_->Release();
    screen_.reset();
    terminal_.reset();
    seat_.reset();
}

Canvas KmsHost::CurrentCanvas() { return built_ && screen_ ? screen_->View() : Canvas {}; }

void KmsHost::Present()
{
    // Shown in the order the form drew: the first frame is complete before the CRTC shows it.
    if (!shown_ || !active_ || !screen_)
        return;
    if (needsShow_) {
        if (auto error = screen_->Show())
            throw RuntimeError("showing the window", *error);
        needsShow_ = false;
    }
    screen_->Flush();
}

void KmsHost::Leave()
{
    // A finger held as the terminal switches away must not end the program unseen.
    inputs_.CloseAll([this](const TouchContact& contact) { Touched(contact); });
    active_ = false;
    needsShow_ = true;
    if (screen_)
        screen_->Suspend();
}

void KmsHost::Return()
{
    if (screen_)
        screen_->Resume();
    active_ = true;
    needsShow_ = true;
    if (keys_)
        keys_->ReleaseAll();
    inputs_.OpenAll();
    // The frame buffer still holds the last frame: the form presents it again; when the
    // monitor's mode changed meanwhile, it draws it anew at the new size.
    if (!FollowScreenChange())
        pending_.push_back(Event::Of(Event::Kind::Exposed));
}

bool KmsHost::FollowScreenChange()
{
    if (!screen_ || !screen_->FollowChange())
        return false;
    // A new mode: the next frame goes on the CRTC at it, in a canvas of its size.
    needsShow_ = true;
    if (translator_)
        translator_->SetScreenSize(screen_->Width(), screen_->Height());
    inputs_.SetScreenSize(screen_->Width(), screen_->Height());
    pending_.push_back(Event::Of(Event::Kind::Resized));
    return true;
}

void KmsHost::HandleTerminalRequests()
{
    for (;;) {
        switch (terminal_->TakeRequest()) {
        case VirtualTerminal::Request::None:
            return;
        case VirtualTerminal::Request::Leave:
            Leave();
            terminal_->AllowLeave();
            break;
        case VirtualTerminal::Request::Return:
            terminal_->AcknowledgeReturn();
            Return();
            break;
        }
    }
}

void KmsHost::SwitchTerminal(int terminal)
{
    if (seat_ && seat_->Managed())
        seat_->SwitchTerminal(terminal);
    else if (terminal_)
        terminal_->Activate(terminal);
}

void KmsHost::Touched(const TouchContact& contact)
{
    switch (contact.phase) {
    case TouchContact::Phase::Down:
        pending_.push_back(Event::Touch(Event::Kind::TouchDown, contact.id, contact.x, contact.y));
        break;
    case TouchContact::Phase::Move:
        pending_.push_back(Event::Touch(Event::Kind::TouchMove, contact.id, contact.x, contact.y));
        break;
    case TouchContact::Phase::Up:
        pending_.push_back(Event::Touch(Event::Kind::TouchUp, contact.id, contact.x, contact.y));
        break;
    case TouchContact::Phase::Cancel:
        pending_.push_back(Event::Of(Event::Kind::TouchCancel));
        break;
    }
}

void KmsHost::ReadInput(const pollfd* fds, std::size_t count)
{
    inputs_.Read(
        fds, count,
        [this](std::uint16_t type, std::uint16_t code, std::int32_t value, const PointerAxes& axes) {
            if (!active_)
                return;
            const InputAction action = translator_->Translate(type, code, value, axes);
            if (action.kind == InputAction::Kind::Deliver)
                pending_.push_back(action.event);
            else if (action.kind == InputAction::Kind::SwitchTerminal)
                switchTo_ = action.terminal;
        },
        [this](const TouchContact& contact) {
            if (active_)
                Touched(contact);
        });
    if (const int terminal = std::exchange(switchTo_, 0))
        SwitchTerminal(terminal);
}

// After the first frame: compiling the keymap takes longer than drawing it.
void KmsHost::BuildKeyMap()
{
    if (keys_)
        return;
    keys_ = std::make_unique<KeyMap>(ReadKeyboardSettings());
    translator_ = std::make_unique<InputTranslator>(*keys_);
    if (screen_)
        translator_->SetScreenSize(screen_->Width(), screen_->Height());
}

void KmsHost::Gather(int timeout)
{
    fds_.clear();
    fds_.push_back({ .fd = ExitSignalFd(), .events = POLLIN, .revents = 0 });
    fds_.push_back({ .fd = seat_ ? seat_->PollFd() : -1, .events = POLLIN, .revents = 0 });
    fds_.push_back({ .fd = terminal_ ? terminal_->SwitchFd() : -1, .events = POLLIN, .revents = 0 });
    fds_.push_back({ .fd = screen_ ? screen_->ChangeFd() : -1, .events = POLLIN, .revents = 0 });
    constexpr std::size_t inputsFrom = 4;
    inputs_.AppendPollFds(fds_);
    const int ready = poll(fds_.data(), fds_.size(), timeout);
    if (ready < 0 && errno != EINTR)
        throw RuntimeError("waiting for events", ErrnoText(errno));
    if (ready <= 0)
        return;
    if (fds_[0].revents && TakeExitSignals())
        pending_.push_back(Event::Of(Event::Kind::CloseRequested));
    if (fds_[1].revents)
        seat_->Dispatch();
    if (fds_[2].revents)
        HandleTerminalRequests();
    if (fds_[3].revents)
        (void)FollowScreenChange();
    ReadInput(fds_.data() + inputsFrom, fds_.size() - inputsFrom);
}

Event KmsHost::TakePending()
{
    const Event event = pending_.front();
    pending_.pop_front();
    return event;
}

Event KmsHost::WaitEvent()
{
    BuildKeyMap();
    while (pending_.empty())
        Gather(-1);
    return TakePending();
}

Event KmsHost::WaitEventUntil(Clock::time_point deadline)
{
    BuildKeyMap();
    while (pending_.empty()) {
        const int left = PollTimeout(deadline);
        if (left == 0)
            return Event::Of(Event::Kind::TimerDue);
        Gather(left);
    }
    return TakePending();
}

bool KmsHost::EventWaiting()
{
    if (pending_.empty()) {
        BuildKeyMap();
        Gather(0);
    }
    return !pending_.empty();
}

}
