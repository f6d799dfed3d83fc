// A compositor may send a configure that changes nothing the program draws (sway does when the
// window leaves full screen and comes back within one transaction, the size the same). The
// program acknowledges it at once, with a commit, without waiting for a frame of its own: a
// compositor that holds its layout until every window has answered would otherwise wait for
// the next key, or time out.

#include "harness/Layouts.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

using namespace wayland_test;
using namespace window_test;

namespace {

struct Conversation {
    std::vector<std::string> configured; // the serials of the configures the program was sent
    std::set<std::string> acknowledged;
};

Conversation ConfiguresIn(const std::string& log)
{
    static const std::regex configure(R"(xdg_surface@\d+\.configure\((\d+)\))");
    static const std::regex ack(R"(-> xdg_surface@\d+\.ack_configure\((\d+)\))");
    Conversation conversation;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, ack))
            conversation.acknowledged.insert(m[1]);
        else if (std::regex_search(line, m, configure))
            conversation.configured.push_back(m[1]);
    }
    return conversation;
}

// Passes once the program has acknowledged more configures than count, the last of them too.
testing::AssertionResult AcknowledgedBeyond(const std::string& log, std::size_t count)
{
    const Conversation c = ConfiguresIn(log);
    if (c.configured.size() <= count)
        return testing::AssertionFailure() << "no configure came after the first " << count;
    if (!c.acknowledged.contains(c.configured.back()))
        return testing::AssertionFailure() << "configure " << c.configured.back() << " is not acknowledged";
    return testing::AssertionSuccess();
}

} // namespace

TEST(ConfigureTest, AcknowledgesAConfigureThatChangesNothingAtOnce)
{
    SessionSetup setup = scale1Even.setup;
    setup.environment = { "WAYLAND_DEBUG=client" };
    ProgramOnSway run(setup);
    ASSERT_TRUE(run.WaitForScreen(0, Solid(red)));
    const std::size_t before = ConfiguresIn(run.program->Stderr()).configured.size();
    ASSERT_TRUE(AcknowledgedBeyond(run.program->Stderr(), before - 1)) << "the configures at start";

    ASSERT_TRUE(run.sway.Command("[app_id=\"" DISPLAYTEST_APP_ID "\"] fullscreen disable, fullscreen enable"));
    testing::AssertionResult acked = testing::AssertionFailure();
    EXPECT_TRUE(WaitUntil([&] { return static_cast<bool>(acked = AcknowledgedBeyond(run.program->Stderr(), before)); }))
        << acked.message();
    EXPECT_TRUE(run.KeepsScreen(0, Solid(red)));

    ASSERT_TRUE(run.keyboard.Tap("Escape"));
    EXPECT_TRUE(run.program->EndsWith(ExitStatus::Code(0)));
}
