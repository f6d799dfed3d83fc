#include "runtime/Color.h"
#include "HeadlessSession.h"
#include "runtime/RuntimeError.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

using runtime::ColorValue;
using runtime::DecodeColorValue;
using runtime::Rgb;

TEST(ColorValue, DecodesBlueGreenRedBytesAndSystemColours)
{
    const struct {
        ColorValue value;
        std::optional<Rgb> expected;
    } cases[] = {
        { 0x000000FF, Rgb { 0xFF, 0, 0 } },
        { 0x0000FF00, Rgb { 0, 0xFF, 0 } },
        { 0x00FF0000, Rgb { 0, 0, 0xFF } },
        { 0x00C0C0C0, Rgb { 0xC0, 0xC0, 0xC0 } },
        { 0x00123456, Rgb { 0x56, 0x34, 0x12 } },
        { 0x80000012, Rgb { 0, 0, 0 } }, // text on push buttons
        { 0x80000013, std::nullopt },    // an undefined system colour
        { 0x8FFFFFFF, std::nullopt },
        { 0x01000000, std::nullopt }, // bits 24-30 name nothing
        { 0x7F0000FF, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeColorValue(c.value), c.expected) << std::hex << c.value;
}

TEST(ColorValue, ABadOneIsARuntimeErrorThatLeavesTheScreenAsItWas)
{
    HeadlessSession session;
    try {
        session.form.BackColor(0x01000000);
        FAIL() << "no error raised";
    } catch (const runtime::RuntimeError& error) {
        EXPECT_STREQ(error.what(), "BackColor: 0x01000000 is not a colour value");
    }
    try {
        session.form.ForeColor(0x80000063);
        FAIL() << "no error raised";
    } catch (const runtime::RuntimeError& error) {
        EXPECT_STREQ(error.what(), "ForeColor: system colour 99 is not defined");
    }
    EXPECT_TRUE(session.Solid(red));
    EXPECT_EQ(session.form.BackColor(), 0x000000FFu);
    EXPECT_EQ(session.form.ForeColor(), 0x00000000u);
}

// A call the runtime does not support is refused, drawing nothing, with a message that
// starts with the call's name.
TEST(RuntimeErrors, NameWhatFailed)
{
    HeadlessSession session;
    runtime::Form& form = session.form;
    const struct {
        const char* call;
        std::function<void()> make;
    } cases[] = {
        { "Line", [&] { form.Line(2, {}, {}, 0); } },
        { "Circle", [&] { form.Circle(0, {}, 1, 0, 0, 0, 1); } },
        { "Circle", [&] { form.Circle(0x100, {}, 1, 0, 0, 0, 2); } }, // an ellipse
        { "Circle", [&] { form.Circle(0x100, {}, -1, 0, 0, 0, 1); } },
        { "ScaleMode", [&] { form.ScaleMode(5); } },
        { "DrawWidth", [&] { form.DrawWidth(2); } },
        { "MousePointer", [&] { form.MousePointer(11); } },
    };
    for (const auto& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << "no error for a call of " << c.call;
        } catch (const runtime::RuntimeError& error) {
            EXPECT_TRUE(std::string_view(error.what()).starts_with(std::string(c.call) + ": ")) << error.what();
        }
    }
    EXPECT_TRUE(session.Solid(red)) << "a refused figure draws nothing";
}

TEST(RuntimeErrors, EndTheRunWithOneReportAndStatusOne)
{
    struct BadForm final : runtime::Form {
        BadForm()
            : Form(runtime::DesignedProperties {})
        {
        }
        void OnLoad() override { Line(1, {}, {}, 0); }
    } form;
    runtime::HeadlessHost host(8, 8);
    const runtime::ExitReport report = runtime::Run(form, host);
    EXPECT_EQ(report.status, 1);
    EXPECT_TRUE(report.error.starts_with("Line: ")) << report.error;
}
