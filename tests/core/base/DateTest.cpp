#include "core/base/Date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace purrlot;

TEST(Date, ConvertsBetweenTheTwoEpochs)
{
    EXPECT_EQ(Date::fromUnix(978307200.0).seconds, 0.0);
    EXPECT_EQ(Date::fromUnixMillis(978307200500.0).seconds, 0.5);
    EXPECT_EQ(Date{10}.toUnix(), 978307210.0);
}

TEST(Date, DistantPastIsFiniteAndSurvivesJson)
{
    const Date past = Date::distantPast();
    EXPECT_LT(past, Date::fromUnix(0));
    EXPECT_LT(Date::fromUnix(0), Date::distantFuture());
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
