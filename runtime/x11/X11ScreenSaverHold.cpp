#include "runtime/x11/X11ScreenSaverHold.h"

#include <xcb/screensaver.h>

namespace runtime {

void X11ScreenSaverHold::Take()
{
    if (!offered_ || held_)
        return;
    // The server counts suspends per client: one is taken, one released.
    xcb_screensaver_suspend(connection_, 1);
    held_ = true;
}

void X11ScreenSaverHold::Release()
{
    if (!held_)
        return;
    xcb_screensaver_suspend(connection_, 0);
    held_ = false;
}

}
