/*
 * Runs the cat rig program as a child process and inspects the pictures it writes into a temporary
 * folder. catrig() hands back the exit code, and drawnColumns() tells how far the drawing reaches
 * from left to right. Arguments the program refuses are expected to end with exit code 2.
 */
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int catrig(const QStringList& args)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform needs no display, so the test also runs where there is none.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(PURRLOT_CATRIG), args);
    EXPECT_TRUE(tool.waitForFinished(20000));
    return tool.exitCode();
}

// The columns of the picture that hold drawn pixels, as [first, last].
std::pair<int, int> drawnColumns(const QImage& image)
{
    // Both start outside the picture, so one without drawn pixels gives [width, -1].
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

} // namespace

TEST(CatRigTool, RendersARigAtATimeToAPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sitting = dir.filePath(QStringLiteral("sitting.png"));
    ASSERT_EQ(catrig({QStringLiteral("--out"), sitting, QStringLiteral("--facing"),
                      QStringLiteral("left")}),
              0);
    const QImage picture(sitting);
    // A picture that failed to load has size 0 by 0 and stops the test here.
    ASSERT_EQ(picture.size(), QSize(224, 264));
    const auto [first, last] = drawnColumns(picture);
    // Column 112 is the middle of the 224, so the drawing must reach into both halves.
    EXPECT_LT(first, 112);
    EXPECT_GT(last, 112);

    // Half a second into a walk the cat has left the start.
    const QString walking = dir.filePath(QStringLiteral("walking.png"));
    ASSERT_EQ(catrig({QStringLiteral("--out"), walking, QStringLiteral("--walk"),
                      QStringLiteral("400"), QStringLiteral("--time"), QStringLiteral("0.5"),
                      QStringLiteral("--scale"), QStringLiteral("1")}),
              0);
    const QImage walk(walking);
    ASSERT_EQ(walk.size(), QSize(456, 132));
    EXPECT_GT(drawnColumns(walk).first, 20);

    EXPECT_EQ(catrig({QStringLiteral("--out"), sitting, QStringLiteral("--pose"),
                      QStringLiteral("flying")}),
              2);
    EXPECT_EQ(catrig({QStringLiteral("--time")}), 2);
}
