#include "runtime/headless/HeadlessHost.h"

#include "runtime/RuntimeError.h"

namespace runtime {

const char* Name(HostCall call)
{
    switch (call) {
    case HostCall::BuildWindow:
        return "BuildWindow";
    case HostCall::ShowWindow:
        return "ShowWindow";
    case HostCall::Present:
        return "Present";
    case HostCall::HidePointer:
        return "HidePointer";
    case HostCall::ShowPointer:
        return "ShowPointer";
    case HostCall::SetDefaultPointer:
        return "SetDefaultPointer";
    case HostCall::DestroyWindow:
        return "DestroyWindow";
    }
    return "?";
}

HeadlessHost::HeadlessHost(int width, int height, HeadlessOptions options)
    : options_(options)
{
    calls_.reserve(16);
    AddCanvas(width, height);
}

void HeadlessHost::AddCanvas(int width, int height)
{
    canvases_.push_back(std::make_unique<CanvasMemory>(width, height, options_.format, options_.guarded));
}

void HeadlessHost::SetClientSize(int width, int height)
{
    AddCanvas(width, height);
    QueueEvent(Event::Of(Event::Kind::Resized));
}

std::optional<std::string> HeadlessHost::Damage() const
{
    for (const auto& canvas : canvases_)
        if (auto damage = canvas->Damage())
            return damage;
    return std::nullopt;
}

std::optional<std::string> HeadlessHost::BuildWindow(const DesignedProperties& properties)
{
    Record(HostCall::BuildWindow);
    properties_ = properties;
    built_ = true;
    return std::nullopt;
}

void HeadlessHost::ShowWindow()
{
    Record(HostCall::ShowWindow);
    shown_ = true;
}

void HeadlessHost::DestroyWindow()
{
    Record(HostCall::DestroyWindow);
    destroyed_ = true;
}

Canvas HeadlessHost::CurrentCanvas()
{
    ++callCount_;
    if (destroyed_)
        return {};
    // The form takes the newest memory; what it drew into before is let go.
    canvases_.erase(canvases_.begin(), canvases_.end() - 1);
    return Frame();
}

void HeadlessHost::Present()
{
    ++callCount_;
    if (calls_.empty() || calls_.back() != HostCall::Present)
        calls_.push_back(HostCall::Present);
    ++presents_;
}

float HeadlessHost::TwipsPerPixel() const
{
    ++callCount_;
    return options_.twipsPerPixel;
}

void HeadlessHost::SetPointerVisible(bool visible)
{
    Record(visible ? HostCall::ShowPointer : HostCall::HidePointer);
    pointerVisible_ = visible;
}

void HeadlessHost::SetDefaultPointer()
{
    Record(HostCall::SetDefaultPointer);
    ++defaultPointerSets_;
}

void HeadlessHost::Record(HostCall call)
{
    ++callCount_;
    calls_.push_back(call);
}

Event HeadlessHost::WaitEvent()
{
    ++callCount_;
    if (queued_.empty())
        throw RuntimeError("waiting for events", "no event is queued on the headless host");
    const Event event = queued_.front();
    queued_.pop_front();
    return event;
}

Event HeadlessHost::WaitEventUntil(Clock::time_point /*deadline*/)
{
    if (queued_.empty()) {
        ++callCount_;
        return Event::Of(Event::Kind::TimerDue);
    }
    return WaitEvent();
}

}
