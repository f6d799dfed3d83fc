// A failure the runtime does not raise itself (memory or threads running out, a library
// throwing) still ends the run with one line and status 1, never an abort.

#include "runtime/Application.h"
#include "runtime/headless/HeadlessHost.h"

#include <gtest/gtest.h>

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
