#include "runtime/Application.h"

#include "runtime/DisplayOpening.h"
#include "runtime/ErrorText.h"
#include "runtime/RuntimeError.h"

#include <exception>
#include <new>

namespace runtime {

std::optional<std::string> Application::Start()
{
    if (auto error = host_.BuildWindow(form_.Designed()))
        return error;
    form_.Attach(host_);
    try {
        form_.RaiseLoad();
    } catch (const ProgramEnded&) {
        ended_ = true;
        return std::nullopt;
    }
    host_.ShowWindow();
    PresentFrame();
    (void)form_.TakeFrameChanged();
    return std::nullopt;
}

bool Application::Handle(const Event& event)
{
    if (ended_)
        return false;
    try {
        Dispatch(event);
    } catch (const ProgramEnded&) {
        ended_ = true;
        return false;
    }
    PresentIfDue();
    return true;
}

void Application::PresentIfDue()
{
    // The one place that decides whether a frame goes now. The frame is owed while the form says
    // its frame changed; it goes once the host can take it and no event is at hand, so that a
    // burst of input costs one frame, of its newest state. Otherwise it stays owed until the next
    // event, or the host's FrameReady. (Whether the host can take a frame is asked first: it
    // costs nothing, where looking for an event may read the connection.)
    if (!form_.FrameChanged() || !host_.FrameCanGo(form_.SolidFrame().has_value()) || host_.EventWaiting())
        return;
    (void)form_.TakeFrameChanged();
    PresentFrame();
}

void Application::Dispatch(const Event& event)
{
    if (event.kind == Event::Kind::FrameReady)
        return;
    if (!TouchGesture::Takes(event.kind)) {
        form_.Dispatch(event);
        return;
    }
    for (const Event& mouse : touch_.Take(event, now_()))
        form_.Dispatch(mouse);
}

Event Application::WaitEvent()
{
    if (const auto deadline = touch_.Deadline())
        return host_.WaitEventUntil(*deadline);
    return host_.WaitEvent();
}

void Application::PresentFrame()
{
    if (const auto pixel = form_.SolidFrame()) {
        host_.PresentSolid(form_.FrameCanvas(), *pixel);
        return;
    }
    form_.Render();
    host_.Present();
}

ExitReport Run(Form& form, Host& host, const std::function<void()>& shown)
{
    Application application(form, host);
    try {
        if (auto error = application.Start())
            return { 1, CannotOpenLine(*error) };
        if (shown && !application.Ended())
            shown();
        while (!application.Ended())
            application.Handle(application.WaitEvent());
    } catch (const RuntimeError& error) {
        return { 1, error.what() };
    } catch (const std::bad_alloc&) {
        return { 1, std::string(outOfMemory) };
    } catch (const std::exception& error) {
        // Nothing the runtime raises on purpose, but still one line rather than an abort.
        return { 1, std::string("unexpected failure: ") + error.what() };
    }
    return { 0, {} };
}

}
