#include "form1/Form1.h"

namespace form1 {

void Form1::OnClick() { AdvanceScreen(); }

void Form1::AdvanceScreen()
{
    ScreenIndex = static_cast<std::int16_t>(ScreenIndex + 1);
    if (ScreenIndex == 7)
        ScreenIndex = 1;
    ShowScreen();
}

void Form1::ShowScreen()
{
    switch (ScreenIndex) {
    case 1:
        BackColor(0x000000FF);
        break;
    case 2:
        BackColor(0x0000FF00);
        break;
    case 3:
        BackColor(0x00FF0000);
        break;
    case 4:
        BackColor(0x00000000);
        ForeColor(0x00000000);
        break;
    case 5:
        BackColor(0x00FFFFFF);
        break;
    case 6:
        DrawGeometryPattern();
        break;
    }
}

}
