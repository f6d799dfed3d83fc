#include "runtime/Color.h"
#include "HeadlessSession.h"
#include "runtime/RuntimeError.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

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

TEST(RuntimeErrors, NameWhatFailed)
{
    HeadlessSession session;
    runtime::Form& form = session.form;
    const struct {
        const char* message;
        std::function<void()> call;
    } cases[] = {
        { "Line: option set 0x00000002 is not supported", [&] { form.Line(2, {}, {}, 0); } },
        { "Circle: option set 0x00000000 is not supported", [&] { form.Circle(0, {}, 1, 0, 0, 0, 1); } },
        { "Circle: arcs and ellipses are not supported", [&] { form.Circle(0x100, {}, 1, 0, 0, 0, 2); } },
        { "Circle: the radius must be a number of 0 or more", [&] { form.Circle(0x100, {}, -1, 0, 0, 0, 1); } },
        { "ScaleMode: mode 5 is not supported (1 twips, 3 pixels)", [&] { form.ScaleMode(5); } },
        { "DrawWidth: width 2 is not supported: lines are one pixel wide", [&] { form.DrawWidth(2); } },
        { "MousePointer: pointer 11 is not supported (0 default)", [&] { form.MousePointer(11); } },
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const runtime::RuntimeError& error) {
            EXPECT_STREQ(error.what(), c.message);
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
    EXPECT_EQ(report.error, "Line: option set 0x00000001 is not supported");
}
