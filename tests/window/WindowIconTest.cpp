// The window carries the program's icon for the desktop's task switcher: every picture in
// its _NET_WM_ICON is one of the icon's sizes, pixel for pixel, and the largest is there.

#include "harness/ProgramOnScreen.h"
#include "harness/WindowControl.h"
#include "harness/XProperties.h"

#include "form1/Icon.h"

#include <X11/Xatom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace window_test;

namespace {

struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The pictures of a window's _NET_WM_ICON: width, height, then width * height pixels, for each.
std::vector<IconPicture> WindowIcon(XClient& client, Window window)
{
    Display* display = client.Raw();
    std::vector<IconPicture> pictures;
    const auto icon = Property32(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 1 << 20);
    if (!icon)
        return pictures;
    const std::vector<unsigned long>& items = *icon;
    const unsigned long count = items.size();
    for (unsigned long at = 0; at + 2 <= count;) {
        IconPicture picture { static_cast<int>(items[at]), static_cast<int>(items[at + 1]), {} };
        const unsigned long pixels = items[at] * items[at + 1];
        at += 2;
        if (pixels > count - at)
            break;
        for (unsigned long i = 0; i < pixels; ++i)
            picture.argb.push_back(static_cast<std::uint32_t>(items[at + i]));
        at += pixels;
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

bool SameAs(const IconPicture& shown, const runtime::IconImage& drawn)
{
    return shown.width == drawn.width && shown.height == drawn.height
        && std::equal(shown.argb.begin(), shown.argb.end(), drawn.argb.begin(), drawn.argb.end());
}

} // namespace

TEST(WindowIconTest, IsTheProgramsIconPixelForPixel)
{
    ProgramOnScreen run({ 320, 240 });
    ASSERT_TRUE(run.WaitForScreen(Solid(red)));
    const auto window = WaitForProgramWindow(run.client);
    ASSERT_TRUE(window);

    const std::vector<IconPicture> shown = WindowIcon(run.client, *window);
    ASSERT_FALSE(shown.empty()) << "the window has no _NET_WM_ICON";
    const auto drawn = form1::IconPictures();
    for (const IconPicture& picture : shown)
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const auto& d) { return SameAs(picture, d); }))
            << "a " << picture.width << "x" << picture.height << " picture that is none of the icon's";
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const auto& s) { return SameAs(s, drawn.front()); }))
        << "the largest size is missing";
}
