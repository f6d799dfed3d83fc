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

HeadlessHost::HeadlessHost(int width, int height, float twipsPerPixel)
    : twipsPerPixel_(twipsPerPixel)
{
    calls_.reserve(16);
    Allocate(width, height);
}

void HeadlessHost::Allocate(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    canvas_ = { pixels_.data(), width, height, width, PixelFormat {} };
}

void HeadlessHost::SetClientSize(int width, int height)
{
    replaced_.push_back(std::move(pixels_));
    Allocate(width, height);
    QueueEvent(Event::Of(Event::Kind::Resized));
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

void HeadlessHost::Present()
{
    if (calls_.empty() || calls_.back() != HostCall::Present)
        Record(HostCall::Present);
    ++presents_;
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

void HeadlessHost::Record(HostCall call) { calls_.push_back(call); }

Canvas HeadlessHost::CurrentCanvas()
{
    replaced_.clear();
    return destroyed_ ? Canvas {} : canvas_;
}

Event HeadlessHost::WaitEvent()
{
    if (queued_.empty())
        throw RuntimeError("waiting for events", "no event is queued on the headless host");
    const Event event = queued_.front();
    queued_.pop_front();
    return event;
}

}
