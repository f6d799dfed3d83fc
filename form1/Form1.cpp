#include "form1/Form1.h"

#include "form1/Icon.h"

namespace form1 {

runtime::DesignedProperties Form1Design()
{
    return {
        .caption = "Form1",
        .backColor = 0x00C0C0C0,
        .foreColor = 0x00000000,
        .windowState = 2,
        .borderStyle = 0,
        .keyPreview = true,
        .showInTaskbar = false,
        .startUpPosition = 3,
        .moveable = false,
        .left = 0,
        .top = 0,
        .width = 4680,
        .height = 3195,
        .icon = IconPictures(),
    };
}

Form1::Form1()
    : Form(Form1Design())
{
}

void Form1::OnLoad()
{
    ScreenIndex = 1;
    ShowCursor(false);
    BackColor(0x000000FF);
}

void Form1::OnKeyDown(std::int16_t keyCode, std::int16_t /*shift*/)
{
    if (keyCode == 27)
        RestoreAndQuit();
    if (keyCode == 32)
        AdvanceScreen();
}

void Form1::OnMouseDown(std::int16_t button, std::int16_t /*shift*/, float /*x*/, float /*y*/)
{
    if (button == 2)
        RestoreAndQuit();
}

void Form1::RestoreAndQuit()
{
    ShowCursor(true);
    BackColor(0x00C0C0C0);
    ForeColor(0x80000012);
    MousePointer(0);
    Unload();
    End();
}

}
