#include "HeadlessSession.h"
#include "support/ExpectedScreen.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

HeadlessSession& ToPattern(HeadlessSession& session)
{
    while (session.form.ScreenIndex != 6)
        session.Space();
    return session;
}

// Every pixel compared with the pattern drawn for the frame's own size.
testing::AssertionResult MatchesPattern(const HeadlessSession& session)
{
    const runtime::Canvas& frame = session.host.Frame();
    if (const auto difference = model::ExpectedScreen::Pattern({ frame.width, frame.height }).Compare(frame))
        return testing::AssertionFailure() << *difference;
    return testing::AssertionSuccess();
}

}

struct PatternSize {
    int width;
    int height;
    int radius;
};

class PatternSizes : public testing::TestWithParam<PatternSize> { };

TEST_P(PatternSizes, MatchTheExpectationOnEveryPixel)
{
    const PatternSize size = GetParam();
    HeadlessSession session(size.width, size.height);
    ToPattern(session);
    EXPECT_EQ(session.form.CircleRadius, size.radius);
    EXPECT_EQ(std::get<float>(session.form.CenterX), size.width / 2.0f);
    EXPECT_EQ(std::get<float>(session.form.CenterY), size.height / 2.0f);
    EXPECT_EQ(std::get<std::int16_t>(session.form.OriginX), 0);
    EXPECT_EQ(session.form.ScaleMode(), 3);
    EXPECT_TRUE(MatchesPattern(session));
}

INSTANTIATE_TEST_SUITE_P(Pattern, PatternSizes,
    testing::Values(PatternSize { 1024, 768, 384 }, PatternSize { 1023, 767, 384 }, PatternSize { 1025, 769, 384 },
        PatternSize { 600, 600, 300 }, PatternSize { 601, 601, 300 }, PatternSize { 1, 1, 0 }, PatternSize { 2, 2, 1 },
        PatternSize { 3, 7, 2 }, PatternSize { 1366, 768, 384 }, PatternSize { 3840, 2160, 1080 }),
    [](const auto& info) { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });

TEST(Pattern, OnTheWorkedExampleLandsWhereTheNumbersSay)
{
    HeadlessSession session(1024, 768);
    ToPattern(session);
    const auto whiteAt = [&](int x, int y) { return session.host.PixelAt(x, y) == white; };
    for (int x = 0; x < 1024; ++x)
        EXPECT_TRUE(whiteAt(x, 384)) << x;
    for (int y = 0; y < 768; ++y)
        EXPECT_TRUE(whiteAt(512, y)) << y;
    EXPECT_FALSE(whiteAt(511, 100));
    EXPECT_FALSE(whiteAt(513, 100));
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 1023, 0 }, { 0, 767 }, { 1023, 767 } })
        EXPECT_TRUE(whiteAt(x, y)) << x << "," << y;
    // The circle spans x 128 to 896 and y 0 to 768, the bottom row clipped away.
    EXPECT_TRUE(whiteAt(128, 384));
    EXPECT_TRUE(whiteAt(896, 384));
    EXPECT_FALSE(whiteAt(127, 383));
    EXPECT_FALSE(whiteAt(897, 383));
    EXPECT_TRUE(whiteAt(512, 0));
    EXPECT_TRUE(whiteAt(511, 0) && whiteAt(513, 0)) << "the frame's top row";
    EXPECT_FALSE(whiteAt(500, 1));
}

TEST(Pattern, OnAnOddSizeIsOnTheTrueMiddle)
{
    HeadlessSession session(1023, 767);
    ToPattern(session);
    EXPECT_EQ(session.host.PixelAt(511, 100), white);
    EXPECT_EQ(session.host.PixelAt(510, 100), black);
    EXPECT_EQ(session.host.PixelAt(512, 100), black);
    EXPECT_EQ(session.host.PixelAt(100, 383), white);
    EXPECT_EQ(session.host.PixelAt(100, 382), black);
    EXPECT_EQ(session.host.PixelAt(100, 384), black);
}

TEST(Pattern, ReadsTheSizeAfreshOnEachVisit)
{
    HeadlessSession session(640, 480);
    ToPattern(session);
    ASSERT_TRUE(MatchesPattern(session));

    session.Resize(801, 599);
    // Until the next visit the pattern stays as drawn for the old size.
    EXPECT_EQ(session.host.PixelAt(320, 10), white);
    EXPECT_EQ(session.host.PixelAt(800, 300), black);
    EXPECT_EQ(session.form.CircleRadius, 240);

    for (int i = 0; i < model::ringLength; ++i)
        session.Space();
    EXPECT_EQ(session.form.CircleRadius, 300); // 299.5 to the even 300
    EXPECT_TRUE(MatchesPattern(session));
}

TEST(Pattern, AfterWhiteTurnsTheWholeWindowBlackFirst)
{
    HeadlessSession session(64, 48);
    for (int i = 0; i < 4; ++i)
        session.Space();
    ASSERT_TRUE(session.Solid(white));
    session.Space();
    EXPECT_TRUE(MatchesPattern(session)) << "no white is left over from the white screen";
}

TEST(Pattern, OnAZeroSizedWindowDrawsNothingAndDoesNotFail)
{
    HeadlessSession session(64, 48);
    session.Resize(0, 0);
    ToPattern(session);
    EXPECT_EQ(session.form.CircleRadius, 0);
    EXPECT_EQ(std::get<float>(session.form.AreaWidth), 0.0f);
    session.Resize(64, 48);
    session.Space();
    EXPECT_TRUE(session.Solid(red));
}

TEST(Resize, RepaintsTheScreenOnTheNewCanvas)
{
    HeadlessSession session(64, 48);
    session.Space();
    session.Resize(100, 30);
    EXPECT_TRUE(session.Solid(green));
}
