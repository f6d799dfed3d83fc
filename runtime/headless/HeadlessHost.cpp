#include "runtime/headless/HeadlessHost.h"

#include "runtime/RuntimeError.h"

namespace runtime {

HeadlessHost::HeadlessHost(int width, int height, float twipsPerPixel)
    : twipsPerPixel_(twipsPerPixel)
{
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
    properties_ = properties;
    built_ = true;
    return std::nullopt;
}

void HeadlessHost::DestroyWindow() { destroyed_ = true; }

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
