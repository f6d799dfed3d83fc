#include "form1/Form1.h"
#include "runtime/Application.h"
#include "runtime/ExitSignals.h"
#include "runtime/sdl/SdlHost.h"

#include <cstdio>
#include <memory>

namespace {

// The one place that picks a host for the desktop the program was started on.
std::unique_ptr<runtime::Host> ChooseHost() { return std::make_unique<runtime::SdlHost>(); }

}

// The program takes no command line: the keys and the mouse are its whole interface.
int main()
{
    runtime::BlockExitSignals();
    auto host = ChooseHost();
    form1::Form1 form;
    const runtime::ExitReport report = runtime::Run(form, *host);
    host.reset(); // the pointer comes back and the window goes before anything is reported
    if (!report.error.empty())
        std::fprintf(stderr, "displaytest: %s\n", report.error.c_str());
    return report.status;
}
