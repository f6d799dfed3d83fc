#include "form1/Form1.h"
#include "runtime/Application.h"
#include "runtime/sdl/SdlHost.h"

#include <cstdio>
#include <memory>

// The program takes no command line: the keys and the mouse are its whole interface.
int main()
{
    auto host = std::make_unique<runtime::SdlHost>();
    form1::Form1 form;
    const runtime::ExitReport report = runtime::Run(form, *host);
    host.reset(); // the pointer comes back and the window goes before anything is reported
    if (!report.error.empty())
        std::fprintf(stderr, "displaytest: %s\n", report.error.c_str());
    return report.status;
}
