// A failure the runtime does not raise itself (memory or threads running out, a library
// throwing) still ends the run with one line and status 1, never an abort.

#include "runtime/Application.h"
#include "runtime/ErrorText.h"
#include "runtime/RuntimeError.h"
#include "runtime/headless/HeadlessHost.h"
#include "runtime/x11/X11Connection.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

struct ThrowingForm final : runtime::Form {
    explicit ThrowingForm(std::function<void()> fail)
        : Form(runtime::DesignedProperties {})
        , fail_(std::move(fail))
    {
    }
    void OnKeyDown(std::int16_t, std::int16_t) override { fail_(); }
    std::function<void()> fail_;
};

struct Failure {
    const char* name;
    std::function<void()> raise;
    const char* line;
};

const Failure failures[] = {
    { "OutOfMemory", [] { throw std::bad_alloc(); }, "out of memory" },
    // How every host reports a call that found no memory (X11's frame, Wayland's buffers, ...).
    { "OutOfMemoryInACall", [] { throw runtime::RuntimeError("making the frame", runtime::ErrnoText(ENOMEM)); },
        "making the frame: out of memory" },
    { "NoThread", [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
        "unexpected failure: Resource temporarily unavailable" },
    { "LibraryError", [] { throw std::runtime_error("something broke"); }, "unexpected failure: something broke" },
};

class UnexpectedFailureTest : public testing::TestWithParam<Failure> { };

INSTANTIATE_TEST_SUITE_P(Failures, UnexpectedFailureTest, testing::ValuesIn(failures),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}

TEST_P(UnexpectedFailureTest, EndsTheRunWithOneLineAndStatusOne)
{
    ThrowingForm form(GetParam().raise);
    runtime::HeadlessHost host(8, 8);
    host.QueueEvent(runtime::Event::KeyDown(32));
    const runtime::ExitReport report = runtime::Run(form, host);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.error, GetParam().line);
}

// A lack of memory reads alike wherever it is found: the system's calls, libxcb's own word for
// it and the C++ allocator.
TEST(OutOfMemoryTest, ReadsAlikeFromEverySource)
{
    EXPECT_EQ(runtime::ErrnoText(ENOMEM), runtime::outOfMemory);
    EXPECT_EQ(runtime::BrokenConnectionReason(XCB_CONN_CLOSED_MEM_INSUFFICIENT), runtime::outOfMemory);
}
