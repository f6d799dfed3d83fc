#pragma once

#include "runtime/Host.h"
#include "runtime/x11/FrameRepeat.h"
#include "runtime/x11/WindowKeeper.h"
#include "runtime/x11/X11Display.h"
#include "runtime/x11/X11Frame.h"
#include "runtime/x11/X11Inbox.h"
#include "runtime/x11/X11Input.h"
#include "runtime/x11/X11Keyboard.h"
#include "runtime/x11/X11ScreenSaverHold.h"
#include "runtime/x11/X11WindowManager.h"
#include "runtime/x11/X11WindowRequests.h"

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace runtime {

// The host on an X server, straight on the protocol (xcb). One window covers the monitor that
// holds the pointer at start, in that monitor's own pixels, and follows it when the monitors
// change; it takes the keyboard focus back whenever it falls to nobody (all of which the
// WindowKeeper decides: the host translates). Solid screens are
// filled by the server; a drawn frame goes through memory shared by file descriptor, or as
// plain images.
//
// The runtime presents once every event that has arrived is handled (EventWaiting), so a
// burst of input costs one frame at its end rather than one per event.
class X11Host final : public Host {
public:
    X11Host();
    // Gives the pointer back and closes the window and the connection, whatever state they are in.
    ~X11Host() override;
    X11Host(const X11Host&) = delete;
    X11Host& operator=(const X11Host&) = delete;

    std::optional<std::string> BuildWindow(const DesignedProperties& properties) override;
    void ShowWindow() override;
    void DestroyWindow() override;
    Canvas CurrentCanvas() override;
    void Present() override;
    void PresentSolid(const Canvas& canvas, std::uint32_t pixel) override;
    float TwipsPerPixel() const override { return twipsPerPixel_; }
    void SetPointerVisible(bool visible) override;
    void SetDefaultPointer() override;
    Event WaitEvent() override;
    Event WaitEventUntil(Clock::time_point deadline) override;
    bool EventWaiting() override;

private:
    [[nodiscard]] std::optional<std::string> CreateWindow(const DesignedProperties& properties);
    [[nodiscard]] xcb_cursor_t EmptyCursor();
    [[nodiscard]] X11Frame::Target FrameTarget() const;
    void ApplyCursor();
    // After a frame is put: the first one maps the window, and it goes to the server now.
    void FramePut();
    // The frame last put, once more where the compositor draws the window from its own pixmap.
    void PutOnceMore();
    [[nodiscard]] bool Redirected();
    // A ConfigureNotify of the window: whether its place or size changed.
    [[nodiscard]] bool PlaceChanged(const xcb_configure_notify_event_t& configure);
    // The keymap, loaded once the first frame is up or a key needs it.
    [[nodiscard]] X11Keyboard* Keyboard();
    // The next event; TimerDue once `deadline` has passed with none at hand.
    [[nodiscard]] Event NextEvent(std::optional<Clock::time_point> deadline);
    [[nodiscard]] std::optional<Event> Translate(const xcb_generic_event_t& event);
    // A frame of the window's new size in place of the one handed out; the Resized event.
    [[nodiscard]] std::optional<Event> ReplaceFrameForSize(int width, int height);
    void ReadMonitors();
    // The monitors and the screen as its root window's size has it, in one round trip.
    [[nodiscard]] std::pair<std::vector<MonitorArea>, xcb_screen_t> ReadMonitorsOnce();
    void ReadWindowManager();
    // The manager as far as the window is concerned: none for an unmanaged window.
    [[nodiscard]] WindowKeeper::Manager ManagerOfWindow() const;

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<X11Inbox> inbox_;
    X11Display display_;
    std::unique_ptr<X11Keyboard> keyboard_;
    bool keyboardStarted_ = false;
    MonitorArea startMonitor_;
    std::uint32_t startMonitorIndex_ = 0; // in the server's list, as the window manager counts them

    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool unmanaged_ = false;       // override-redirect, past a compositor (CompositorBypass.h)
    bool panelsStayAbove_ = false; // a client panel asks to stay on top (X11WindowManager.h)
    std::unique_ptr<X11WindowRequests> requests_;
    std::unique_ptr<WindowKeeper> keeper_; // decides mapping, focus and placement
    xcb_gcontext_t context_ = 0;
    xcb_cursor_t emptyCursor_ = XCB_CURSOR_NONE;
    std::unique_ptr<X11Frame> frame_;
    WindowPlace placeSeen_ {}; // as the server last told of it
    FrameRepeat frameRepeat_;  // mutter's lost redraws
    bool compositeVersionAsked_ = false;
    std::optional<X11ScreenSaverHold> screenSaverHold_; // from the first frame to the window's end
    std::optional<X11TouchScreens> touchScreens_;       // where touches come through XInput 2.2
    std::unique_ptr<X11Frame> replacedFrame_;           // valid until the form takes the new canvas
    bool sharingProved_ = false;

    bool backgroundIsSolid_ = false; // the window's background is `background_`, shown all over
    std::uint32_t background_ = 0;
    std::optional<Event> ahead_; // translated by EventWaiting, not yet taken by WaitEvent
    bool destroyed_ = false;     // by another client
    bool pointerVisible_ = true;
    float twipsPerPixel_ = 15;
};

}
