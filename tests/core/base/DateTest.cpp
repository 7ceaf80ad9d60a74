/*
 * Checks date arithmetic and conversion on a plain count of seconds, then holds the compact
 * optional date against std::optional as the model. Each case goes through both types and must
 * give the same answers.
 */
#include "core/base/Date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace purrlot;

TEST(Date, ConvertsBetweenTheTwoEpochs)
{
    EXPECT_EQ(Date::fromUnix(978307200.0).seconds, 0.0);
    // 978307200500 ms is 978307200.5 s, which leaves 0.5 after the epoch shift; a half is exact in
    // binary, so plain equality holds.
    EXPECT_EQ(Date::fromUnixMillis(978307200500.0).seconds, 0.5);
    EXPECT_EQ(Date{10}.toUnix(), 978307210.0);
}

TEST(Date, DistantPastIsFiniteAndSurvivesJson)
{
    const Date past = Date::distantPast();
    EXPECT_LT(past, Date::fromUnix(0));
    EXPECT_LT(Date::fromUnix(0), Date::distantFuture());
    // JSON has no way to write infinity, so the far past must be a finite number to come back
    // equal.
    const QByteArray json = QJsonDocument(QJsonArray{past.seconds}).toJson(QJsonDocument::Compact);
    EXPECT_EQ(QJsonDocument::fromJson(json).array().at(0).toDouble(), past.seconds);
}

TEST(Date, ArithmeticAndOrder)
{
    const Date a{100};
    EXPECT_EQ((a + 5.5).seconds, 105.5);
    EXPECT_EQ(a - Date{40}, 60.0);
    EXPECT_TRUE(Date{1} < Date{2});
    EXPECT_EQ(Date{3}, Date{3});
}

// An optional date held in a date's room must tell none from every date, the dates of the far
// past and future and the epoch among them, and read, compare and convert as an optional does.
TEST(MaybeDate, ReadsAndComparesAsAnOptionalDate)
{
    // Date{0} and Date{-0.0} compare equal but differ in their bits; neither may be mistaken for
    // none.
    const std::optional<Date> cases[] = {std::nullopt, Date{0}, Date{-0.0}, Date::distantPast(),
                                         Date::distantFuture(), Date::fromUnix(1.5e9)};
    for (const std::optional<Date>& a : cases) {
        const MaybeDate held(a);
        SCOPED_TRACE(a ? a->seconds : -1);
        EXPECT_EQ(held.has_value(), a.has_value());
        EXPECT_EQ(static_cast<bool>(held), a.has_value());
        EXPECT_EQ(held.get(), a);
        EXPECT_EQ(static_cast<std::optional<Date>>(held), a);
        // No case is Date{7}, so a fallback used by mistake would show.
        EXPECT_EQ(held.value_or(Date{7}), a.value_or(Date{7}));
        EXPECT_EQ(held == std::nullopt, !a);
        EXPECT_TRUE(held == a);
        if (a) {
            EXPECT_TRUE(held == *a);
            EXPECT_EQ(held->seconds, a->seconds);
            EXPECT_EQ(held.value(), *a);
        } else {
            EXPECT_THROW((void)held.value(), std::bad_optional_access);
        }
        // Six cases make 36 pairs, none against none included, where std::optional says equal.
        for (const std::optional<Date>& b : cases)
            EXPECT_EQ(held == MaybeDate(b), a == b);
    }
    MaybeDate changed = Date{3};
    changed.reset();
    EXPECT_FALSE(changed.has_value());
    changed = std::nullopt;
    EXPECT_TRUE(changed == MaybeDate());
}
