#pragma once

#include "form1/Form1.h"
#include "runtime/Application.h"
#include "runtime/headless/HeadlessHost.h"

#include <initializer_list>

// Form1 started on a headless host of the given size, ready for events.
struct HeadlessSession {
    using Clock = runtime::Application::Clock;

    explicit HeadlessSession(int width = 64, int height = 48, Clock::time_point (*now)() = &Clock::now)
        : host(width, height)
        , application(form, host, now)
    {
        started = !application.Start().has_value();
    }

    // Sends the events one by one; false once the program has ended.
    bool Send(std::initializer_list<runtime::Event> events)
    {
        for (const runtime::Event& event : events)
            application.Handle(event);
        return !application.Ended();
    }
    bool Space() { return Send({ runtime::Event::KeyDown(32) }); }
    bool Click()
    {
        return Send({ runtime::Event::MouseDown(runtime::leftButton), runtime::Event::MouseUp(runtime::leftButton) });
    }
    void Resize(int width, int height)
    {
        host.SetClientSize(width, height);
        application.Handle(host.WaitEvent());
    }

    // True when every pixel of the client area is `color`.
    [[nodiscard]] bool Solid(runtime::Rgb color) const
    {
        const runtime::Canvas& frame = host.Frame();
        const std::uint32_t pixel = frame.format.Encode(color);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                if (frame.At(x, y) != pixel)
                    return false;
        return true;
    }

    runtime::HeadlessHost host;
    form1::Form1 form;
    runtime::Application application;
    bool started = false;
};

inline constexpr runtime::Rgb red { 0xFF, 0, 0 };
inline constexpr runtime::Rgb green { 0, 0xFF, 0 };
inline constexpr runtime::Rgb blue { 0, 0, 0xFF };
inline constexpr runtime::Rgb black { 0, 0, 0 };
inline constexpr runtime::Rgb white { 0xFF, 0xFF, 0xFF };
inline constexpr runtime::Rgb grey { 0xC0, 0xC0, 0xC0 };
