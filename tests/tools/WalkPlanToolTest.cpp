/*
 * Runs the walk planner as a separate process and checks the CSV it prints, so the tests cover its
 * options, output and exit codes together. The tests of plans turn each output line into a row and
 * compare positions, speeds and hops with distances worked out by hand. The refusal test looks at
 * exit codes alone. Each call starts a fresh process, so no state passes from one test to the
 * next.
 */
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// One CSV line with the columns the tests use. Positions are in points and speed in points per
// second. An unset hop means the cat is not hopping, which differs from a hop at progress 0.
struct Row {
    int index = 0;
    int part = 0;
    double time = 0;
    double x = 0;
    double y = 0;
    double speed = 0;
    std::optional<double> hop;
    double hopHeight = 0;
};

// Uses EXPECT throughout because the fatal ASSERT forms do not compile in a function that returns
// a value. After a failed run the caller can therefore get an empty list, and has to check for
// that before it takes the first or last row.
std::vector<Row> walkplan(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(PURRLOT_WALKPLAN), args);
    EXPECT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    std::vector<Row> rows;
    if (lines.isEmpty())
        return rows;
    EXPECT_EQ(lines.front(), QStringLiteral("index,part,time,x,y,phase,speed,hop,hopHeight,air,"
                                            "squash,lift"));
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.split(u',');
        // A line with the wrong number of columns fails the test and is then skipped, so the
        // indexing below never runs past the end.
        EXPECT_EQ(f.size(), 12) << line.toStdString();
        if (f.size() != 12)
            continue;
        // The values follow the field order of Row, not the column order: column 5, the phase, is
        // left out, so speed comes from column 6.
        Row row{f[0].toInt(),    f[1].toInt(),    f[2].toDouble(), f[3].toDouble(),
                f[4].toDouble(), f[6].toDouble(), std::nullopt,    f[8].toDouble()};
        if (!f[7].isEmpty())
            row.hop = f[7].toDouble();
        rows.push_back(row);
    }
    return rows;
}

int exitCode(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(PURRLOT_WALKPLAN), args);
    EXPECT_TRUE(tool.waitForFinished(20000));
    return tool.exitCode();
}

// The first row with a hop.
const Row* firstHop(const std::vector<Row>& rows)
{
    // The pointer refers into the caller's vector, so that vector has to be kept in a variable for
    // as long as the row is used.
    for (const Row& row : rows) {
        if (row.hop)
            return &row;
    }
    return nullptr;
}

} // namespace

TEST(WalkPlanTool, PounceBeginsWithinRangeOfTheGoal)
{
    struct Case {
        const char* size;
        double range; // 40 pt at medium, times the size's scale
    };
    for (const Case c : {Case{"small", 30}, Case{"medium", 40}, Case{"large", 54}}) {
        const std::vector<Row> rows =
            walkplan({QStringLiteral("--size"), QString::fromLatin1(c.size),
                      QStringLiteral("100,500"), QStringLiteral("400,500")});
        const Row* hop = firstHop(rows);
        ASSERT_TRUE(hop) << c.size;
        EXPECT_EQ(hop->hopHeight, 12);
        // Where the hop began: less than the range before the goal, and one step earlier
        // the cat was not yet within it.
        const double began = hop->time - *hop->hop * 0.42;
        // Steps back along the walk at the row's own speed. A row at hop 0.5 lies 0.21 s into the
        // 0.42 s hop, so at 100 pt/s the hop began 21 pt earlier.
        const double x = hop->x - hop->speed * (hop->time - began);
        EXPECT_LT(400 - x, c.range + 0.5) << c.size;
        // One step is a sixtieth of a second. At medium size and 120 pt/s, a start 39 pt before
        // the goal passes: 39 is below 40.5, and one step earlier the distance was 41, above 39.5.
        EXPECT_GT(400 - x + hop->speed / 60, c.range - 0.5) << c.size;
        EXPECT_FALSE((hop - 1)->hop);
    }
}

TEST(WalkPlanTool, BrakingAtFullSpeedStopsWhereTheDecelerationWould)
{
    // Energy 1 walks at 330 pt/s: it stops 330² / 4800 pt further on.
    const std::vector<Row> rows =
        walkplan({QStringLiteral("--energy"), QStringLiteral("1"), QStringLiteral("--brake-at"),
                  QStringLiteral("2"), QStringLiteral("100,500"), QStringLiteral("1800,500")});
    ASSERT_GE(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows.front().speed, 330);
    // This is v² / 2a with a deceleration of 2400 pt/s²: 108900 / 4800 = 22.6875 pt. The distance
    // counts from the first row, which therefore has to be the moment of braking, still at full
    // speed.
    EXPECT_NEAR(rows.back().x - rows.front().x, 330.0 * 330 / 4800, 1e-6);
    EXPECT_EQ(rows.back().speed, 0);
    for (const Row& row : rows)
        EXPECT_NE(row.hopHeight, 12); // a braked walk does not pounce

    // On the way home the top speed is a quarter higher; near the goal it never overshoots.
    const std::vector<Row> homeward =
        walkplan({QStringLiteral("--energy"), QStringLiteral("1"), QStringLiteral("--home"),
                  QStringLiteral("--brake-at"), QStringLiteral("2"), QStringLiteral("100,500"),
                  QStringLiteral("1800,500")});
    ASSERT_FALSE(homeward.empty());
    EXPECT_DOUBLE_EQ(homeward.front().speed, 412.5);
    EXPECT_NEAR(homeward.back().x - homeward.front().x, 412.5 * 412.5 / 4800, 1e-6);
    // Here the goal is only 40 pt away, so the test asks for some movement and no overshoot
    // instead of an exact distance.
    const std::vector<Row> near = walkplan({QStringLiteral("--brake-at"), QStringLiteral("0.2"),
                                            QStringLiteral("100,500"), QStringLiteral("140,500")});
    ASSERT_FALSE(near.empty());
    EXPECT_GT(near.back().x, near.front().x);
    EXPECT_LE(near.back().x, 140);
}

TEST(WalkPlanTool, TwoScreensSplitIntoPartsThatShareAnIndex)
{
    // The screens meet at x = 1000, so the walk from 900 to 1300 crosses once. The crossing sample
    // is printed twice, as the end of part 0 and the start of part 1, with the same index and
    // position.
    const std::vector<Row> rows = walkplan(
        {QStringLiteral("--screen"), QStringLiteral("0,0,1000,800"), QStringLiteral("--screen"),
         QStringLiteral("1000,0,1000,800"), QStringLiteral("900,400"), QStringLiteral("1300,400")});
    ASSERT_FALSE(rows.empty());
    const Row* lastOfFirst = nullptr;
    const Row* firstOfSecond = nullptr;
    for (const Row& row : rows) {
        if (row.part == 0)
            lastOfFirst = &row;
        if (row.part == 1 && !firstOfSecond)
            firstOfSecond = &row;
        EXPECT_LE(row.part, 1);
    }
    ASSERT_TRUE(lastOfFirst && firstOfSecond);
    EXPECT_EQ(lastOfFirst->index, firstOfSecond->index);
    EXPECT_EQ(lastOfFirst->x, firstOfSecond->x);
    EXPECT_GE(firstOfSecond->x, 1000);
    EXPECT_LT((lastOfFirst - 1)->x, 1000); // the first sample on the second screen
    EXPECT_EQ(rows.front().index, 0);
    EXPECT_EQ(rows.back().x, 1300);
}

TEST(WalkPlanTool, RefusesWhatItCannotRead)
{
    // Exit code 2 stands for arguments that are not understood, here a single point where two are
    // needed. Code 1, at the end, stands for arguments that read well but give no plan.
    EXPECT_EQ(exitCode({QStringLiteral("1,2")}), 2);
    EXPECT_EQ(exitCode({QStringLiteral("--size"), QStringLiteral("huge"), QStringLiteral("1,2"),
                        QStringLiteral("3,4")}),
              2);
    EXPECT_EQ(exitCode({QStringLiteral("--energy"), QStringLiteral("2"), QStringLiteral("1,2"),
                        QStringLiteral("3,4")}),
              2);
    // "nan" parses as a valid double, so a successful conversion is not enough to accept a
    // coordinate.
    EXPECT_EQ(exitCode({QStringLiteral("nan,2"), QStringLiteral("3,4")}), 2);
    // A start on no screen: no plan.
    EXPECT_EQ(exitCode({QStringLiteral("-50,-50"), QStringLiteral("300,400")}), 1);
}
