/*
 * Exercises the three image exports of CatSheet and the steps they are built from: the cell table,
 * the sprite key, mirrored drawing and trimming. The exports take their settings from a
 * QProcessEnvironment and report through text streams, so the tests hand in made-up variables and
 * read the messages back from strings. The result is an optional exit code: empty when the export
 * was not asked for and the launch goes on, 0 when all went well, 1 when an entry or a file
 * failed. Tests that write do so under a TempHome of their own.
 */
#include "app/cats/CatSheet.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTextStream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;

namespace {

QProcessEnvironment environmentOf(std::initializer_list<std::pair<QString, QString>> values)
{
    // Starts out empty rather than as a copy of the system environment, so a PURRLOT variable set
    // in the developer's shell cannot change a result.
    QProcessEnvironment environment;
    for (const auto& [name, value] : values)
        environment.insert(name, value);
    return environment;
}

// Collects what an export prints. The streams hold pointers to the strings, so the strings must
// stay declared first: they are then built before the streams and destroyed after them.
struct Output {
    QString out;
    QString err;
    QTextStream outStream{&out};
    QTextStream errStream{&err};
};

QStringList filesIn(const QString& folder)
{
    // Sorted by name, so that the result can be compared with a fixed list. Subfolders are left
    // out, and a folder that does not exist gives an empty list.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QImage transparent(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Without the fill, two images painted alike could still
    // differ where nothing was drawn.
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST(CatSheet, TheLastColumnIsTheSittingCatFacingLeft)
{
    CatSheet::Cell mirrored = CatSheet::cells[4];
    mirrored.facing = CatFacing::left;
    const CatSheet::Cell& last = CatSheet::cells[9];
    // Compared field by field, because the two cells are meant to differ in their facing alone. A
    // field added to Cell needs a line here too.
    EXPECT_EQ(last.pose, mirrored.pose);
    EXPECT_EQ(last.legFrame, mirrored.legFrame);
    EXPECT_EQ(last.leaping, mirrored.leaping);
    EXPECT_EQ(last.eyesShut, mirrored.eyesShut);
    EXPECT_EQ(last.tail, mirrored.tail);
    EXPECT_EQ(last.facing, CatFacing::left);
    // Only the last column is turned; the nine before it and all the web frames face right.
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(CatSheet::cells[i].facing, CatFacing::right) << i;
    for (const CatSheet::Cell& frame : CatSheet::webFrames)
        EXPECT_EQ(frame.facing, CatFacing::right);
}

TEST(CatSheet, AMirroredCellIsItsSourceMirrored)
{
    const CatCoat coat = CatCoat::coat(CatCoat::fingerprint(u"sheet-3"));
    const QImage sprite =
        CatSprites::image(CatSheet::key(CatSheet::cells[4], coat, QStringLiteral("sheet")), coat,
                          Rgb{0.2, 0.5, 1.0, 1});
    QImage right = transparent(CatSheet::sheetCell);
    QImage left = transparent(CatSheet::sheetCell);
    {
        // The inner block ends the painter before the image is read or compared below.
        QPainter painter(&right);
        CatSheet::drawCell(painter, QRect(QPoint(0, 0), CatSheet::sheetCell), sprite,
                           CatFacing::right);
    }
    {
        QPainter painter(&left);
        CatSheet::drawCell(painter, QRect(QPoint(0, 0), CatSheet::sheetCell), sprite,
                           CatFacing::left);
    }
    // Without this the next check would prove little: an empty or symmetric drawing equals its own
    // mirror image.
    EXPECT_NE(left, right);
    EXPECT_EQ(left, right.mirrored(true, false));
}

TEST(CatSheet, TheKeyOfACell)
{
    const CatCoat coat = CatCoat::coat(CatCoat::fingerprint(u"a"));
    const CatSprites::Key sleeping =
        CatSheet::key(CatSheet::cells[8], coat, QStringLiteral("done"));
    EXPECT_EQ(sleeping.pose, CatPose::sleeping);
    EXPECT_TRUE(sleeping.eyesShut); // though the table says open
    // The coat enters the key as text built from its traits, not as the seed, so seeds that lead
    // to the same text share a sprite.
    EXPECT_EQ(sleeping.coat, QStringLiteral("5-patches-3-true-false-0.95"));
    EXPECT_EQ(sleeping.accent, QStringLiteral("done"));
    EXPECT_EQ(sleeping.size, CatSize::medium);
    // The facing is not part of the key: the mirrored column shows the same sprite.
    EXPECT_EQ(CatSheet::key(CatSheet::cells[9], coat, QString()),
              CatSheet::key(CatSheet::cells[4], coat, QString()));
    EXPECT_EQ(CatSheet::key(CatSheet::cells[5], coat, QString()).tail, 16);
}

TEST(CatSheet, TrimmingKeepsWhatIsOpaqueEnoughWithAMargin)
{
    QImage image = transparent({40, 30});
    // Alpha 2 is ignored and alpha 3 counts. Were this pixel counted, the cut would start at the
    // image's corner instead of near (10, 12).
    image.setPixelColor(1, 1, QColor(255, 255, 255, 2)); // too faint to count
    image.setPixelColor(10, 12, QColor(0, 0, 0, 3));
    image.setPixelColor(20, 15, QColor(0, 0, 0, 255));
    const std::optional<QImage> cut = CatSheet::trimmed(image, 4);
    ASSERT_TRUE(cut);
    // The box spans x 10 to 20 and y 12 to 15, both ends included, which makes 11 × 4. The margin
    // of 4 on each side brings it to 19 × 12.
    EXPECT_EQ(cut->size(), QSize(11 + 8, 4 + 8));
    // The cut starts at (10 − 4, 12 − 4) = (6, 8), so its pixel (4, 4) is the source's (10, 12)
    // with its alpha of 3 unchanged.
    EXPECT_EQ(cut->pixelColor(4, 4).alpha(), 3);

    // The margin stops at the image's edges.
    const std::optional<QImage> wide = CatSheet::trimmed(image, 100);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), image.size());

    image.setPixelColor(10, 12, QColor(0, 0, 0, 0));
    image.setPixelColor(20, 15, QColor(0, 0, 0, 0));
    // Only the faint pixel is left, so there is no box to cut. The result is then empty rather
    // than an image of no size, and callers must check it before use.
    EXPECT_FALSE(CatSheet::trimmed(image, 8));
    EXPECT_FALSE(CatSheet::trimmed(QImage(), 8));
}

TEST(CatSheet, TheContactSheetIsTenColumnsOfEightCoats)
{
    test::TempHome home;
    const QString path = home.path() + QStringLiteral("/sheet.png");
    Output output;
    // An optional holding 0 is still true in a condition, so this asks that there be no exit code
    // at all, not that the code be 0.
    EXPECT_FALSE(CatSheet::writeSheet(environmentOf({}), output.errStream));
    EXPECT_EQ(CatSheet::writeSheet(environmentOf({{QStringLiteral("PURRLOT_CAT_SHEET"), path}}),
                                   output.errStream),
              0);
    EXPECT_TRUE(output.err.isEmpty());
    const QImage sheet(path);
    // Ten columns of 324 pixels and eight rows of 270. An assertion, since the pixel reads below
    // rely on this size.
    ASSERT_EQ(sheet.size(), QSize(3240, 2160));
    // A checkerboard of greys with a cat in every cell.
    EXPECT_EQ(sheet.pixel(2, 2), qRgb(38, 38, 38));       // grey 0.15
    // Greys are fractions of 255: 0.15 gives 38.25 and 0.19 gives 48.45, stored as 38 and 48.
    EXPECT_EQ(sheet.pixel(324 + 2, 2), qRgb(48, 48, 48)); // grey 0.19
    EXPECT_NE(sheet.pixelColor(324 + 2, 2), sheet.pixelColor(2, 2));
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 10; ++c) {
            // Two pixels in from the cell's corner there is only background, which serves as the
            // reference for the samples from the cell's middle.
            const QColor corner = sheet.pixelColor(c * 324 + 2, r * 270 + 2);
            int differing = 0;
            for (int y = r * 270 + 60; y < r * 270 + 230; y += 4) {
                for (int x = c * 324 + 60; x < c * 324 + 280; x += 4)
                    differing += sheet.pixelColor(x, y) != corner;
            }
            // Every fourth pixel is sampled, 43 rows of 55, so more than 300 of 2365 must differ
            // from the background. An empty cell would give 0.
            EXPECT_GT(differing, 300) << r << " " << c;
        }
    }
    // The last column is the sitting column turned over: wherever the cat covers the cell
    // (its backgrounds differ, as a checkerboard's neighbours do) the pixels match mirrored.
    for (int r = 0; r < 8; ++r) {
        // The seeds sheet-0 to sheet-7 must be those of the sheet's rows. With another coat the
        // mask could cover other pixels than the cat on the sheet does.
        const CatCoat coat = CatCoat::coat(CatCoat::fingerprint(QStringLiteral("sheet-%1").arg(r)));
        const QImage sprite =
            CatSprites::image(CatSheet::key(CatSheet::cells[4], coat, QStringLiteral("sheet")),
                              coat, Rgb{0.2, 0.5, 1.0, 1})
                .scaled(CatSheet::sheetCell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The sprite, scaled to the cell, serves as a mask. Pixels that are not fully opaque are
        // passed over, because the background shows through them and is a different grey in the
        // two columns.
        int covered = 0;
        int matching = 0;
        for (int y = 0; y < 270; ++y) {
            for (int x = 0; x < 324; ++x) {
                if (qAlpha(sprite.pixel(x, y)) != 255)
                    continue;
                ++covered;
                // Column x is paired with 323 − x: the left edge of the fifth cell, sheet x 1296,
                // belongs to the right edge of the last one, 9 × 324 + 323 = 3239.
                matching += sheet.pixel(4 * 324 + x, r * 270 + y) ==
                            sheet.pixel(9 * 324 + 323 - x, r * 270 + y);
            }
        }
        // Guards the next line, which would also hold with nothing covered, as 0 equals 0. A cell
        // has 87480 pixels.
        EXPECT_GT(covered, 5000) << r;
        EXPECT_EQ(matching, covered) << r;
    }
}

TEST(CatSheet, ASheetThatCannotBeWrittenFails)
{
    test::TempHome home;
    // A plain file stands where the path needs a folder, so the failure does not hang on
    // permissions and happens for root as well.
    const QString file = home.write(QStringLiteral("plain-file"), "x");
    Output output;
    EXPECT_EQ(CatSheet::writeSheet(environmentOf({{QStringLiteral("PURRLOT_CAT_SHEET"),
                                                   file + QStringLiteral("/sheet.png")}}),
                                   output.errStream),
              1);
    EXPECT_TRUE(output.err.startsWith(QStringLiteral("not written: ")));
    EXPECT_TRUE(output.err.contains(QStringLiteral("Not a directory"))) << output.err.toStdString();
}

TEST(CatSheet, ExportsGoWhereTheDeveloperPointsWithTheUsersMode)
{
    // /tmp as it is (sticky, everyone may write) and a shared folder made under umask 002.
    test::TempHome home;
    // The umask belongs to the whole process, so it is put back before the first expectation. The
    // three results are kept in variables until then, and nothing in between may return early.
    const mode_t before = ::umask(002);
    const QString tmp = home.path() + QStringLiteral("/tmp");
    const QString shared = home.path() + QStringLiteral("/shared");
    // The mode of a folder made by mkpath is cut by the umask, so the exact modes, with the sticky
    // and set-group-ID bits, are set by chmod afterwards.
    QDir().mkpath(tmp);
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(tmp).constData(), 01777);
    ::chmod(QFile::encodeName(shared).constData(), 02775);
    Output output;
    const std::optional<int> sheet = CatSheet::writeSheet(
        environmentOf({{QStringLiteral("PURRLOT_CAT_SHEET"), tmp + QStringLiteral("/sheet.png")}}),
        output.errStream);
    const std::optional<int> strips = CatSheet::writeSprites(
        environmentOf({{QStringLiteral("PURRLOT_CAT_SPRITES"), shared},
                       {QStringLiteral("PURRLOT_CAT_COATS"), QStringLiteral("x:1:done")}}),
        output.outStream, output.errStream);
    const std::optional<int> portraits = CatSheet::writePortraits(
        environmentOf({{QStringLiteral("PURRLOT_CAT_PORTRAITS"), tmp},
                       {QStringLiteral("PURRLOT_CAT_COATS"), QStringLiteral("tom:1:done")}}),
        output.outStream, output.errStream);
    ::umask(before);
    EXPECT_EQ(sheet, 0);
    EXPECT_EQ(strips, 0);
    EXPECT_EQ(portraits, 0);
    EXPECT_TRUE(output.err.isEmpty()) << output.err.toStdString();
    for (const QString& file : {tmp + QStringLiteral("/sheet.png"), shared + QStringLiteral("/x.png"),
                                tmp + QStringLiteral("/tom-sitting.png")}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0) << file.toStdString();
        // A plain new file asks for 0666, and umask 002 leaves 0664. A file created as 0600 and
        // then moved into place would fail here. The mask 07777 also shows that no special bit of
        // the folder has reached the file.
        EXPECT_EQ(st.st_mode & 07777, 0664u) << file.toStdString();
    }
}

TEST(CatSheet, EveryFileAnExportCannotWriteIsNamedWithTheReason)
{
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/out");
    QDir().mkpath(folder + QStringLiteral("/b.png"));             // a folder in the way
    QDir().mkpath(folder + QStringLiteral("/tom-lying.png"));
    // Opening a FIFO for writing normally blocks until someone reads from it, so an export that
    // simply opened its target would hang this test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/c.png")).constData(), 0600),
              0); // a FIFO: refused at once, never waited on
    Output strips;
    EXPECT_EQ(CatSheet::writeSprites(
                  environmentOf({{QStringLiteral("PURRLOT_CAT_SPRITES"), folder},
                                 {QStringLiteral("PURRLOT_CAT_COATS"),
                                  QStringLiteral("a:1:done,b:2:done,c:3:done")}}),
                  strips.outStream, strips.errStream),
              1);
    // Both failures are named, in the order of the entries: the run does not stop at b.png but
    // goes on to c.png, and still returns 1 at the end.
    EXPECT_EQ(strips.err, QStringLiteral("not written: ") + folder +
                              QStringLiteral("/b.png is a folder, not a file\n") +
                              QStringLiteral("not written: ") + folder +
                              QStringLiteral("/c.png is a FIFO (named pipe), not a file\n"));
    EXPECT_TRUE(strips.out.startsWith(QStringLiteral("wrote ") + folder + QStringLiteral("/a.png")));
    EXPECT_EQ(strips.out.count(u'\n'), 1);

    Output portraits;
    EXPECT_EQ(CatSheet::writePortraits(
                  environmentOf({{QStringLiteral("PURRLOT_CAT_PORTRAITS"), folder},
                                 {QStringLiteral("PURRLOT_CAT_COATS"), QStringLiteral("tom:1:done")}}),
                  portraits.outStream, portraits.errStream),
              1);
    EXPECT_EQ(portraits.err, QStringLiteral("not written: ") + folder +
                                 QStringLiteral("/tom-lying.png is a folder, not a file\n"));
    // Seven poses are drawn for a coat; the one with a folder in its place is missing from the
    // output.
    EXPECT_EQ(portraits.out.count(u'\n'), 6) << "the other poses are written";
}

TEST(CatSheet, SpriteStripsForEachValidEntry)
{
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/strips");
    const auto run = [&](const QString& coats, Output& output) {
        return CatSheet::writeSprites(
            environmentOf({{QStringLiteral("PURRLOT_CAT_SPRITES"), folder},
                           {QStringLiteral("PURRLOT_CAT_COATS"), coats}}),
            output.outStream, output.errStream);
    };

    Output output;
    // Empty entries, between two commas or after the last, are skipped without a message and do
    // not fail the run. The folder does not exist beforehand; the export makes it.
    EXPECT_EQ(run(QStringLiteral("x:1:done,,y:2:blocked,"), output), 0);
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("x.png"), QStringLiteral("y.png")}));
    // In name:seed:state the seed alone picks the coat, while the name becomes the file's name.
    // Hence the fingerprints of "1" and "2", not of "x" and "y".
    const CatCoat x = CatCoat::coat(CatCoat::fingerprint(u"1"));
    const CatCoat y = CatCoat::coat(CatCoat::fingerprint(u"2"));
    // QString::number(1.0) gives "1", but the export prints "1.0", so the whole size needs a case
    // of its own.
    const QString sizeOfX = x.size == 1.0 ? QStringLiteral("1.0") : QString::number(x.size);
    const QString sizeOfY = y.size == 1.0 ? QStringLiteral("1.0") : QString::number(y.size);
    EXPECT_EQ(output.out, QStringLiteral("wrote ") + QDir(folder).absoluteFilePath("x.png") +
                              QStringLiteral("  coat ") + x.key + QStringLiteral("  size ") +
                              sizeOfX + u'\n' + QStringLiteral("wrote ") +
                              QDir(folder).absoluteFilePath("y.png") + QStringLiteral("  coat ") +
                              y.key + QStringLiteral("  size ") + sizeOfY + u'\n');
    EXPECT_TRUE(output.err.isEmpty());

    const QImage strip(folder + QStringLiteral("/x.png"));
    EXPECT_EQ(strip.size(), QSize(2160, 180));
    EXPECT_EQ(strip.pixelColor(0, 0).alpha(), 0);     // no background
    EXPECT_GT(strip.pixelColor(108, 110).alpha(), 0); // a cat in the first frame

    // The coat comes from the seed alone: the same strip on every run.
    QFile first(folder + QStringLiteral("/x.png"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    // Closed here and opened again by its path after the second run, so that the read gets what
    // that run left there, even if the file was replaced and not overwritten.
    first.close();
    Output again;
    EXPECT_EQ(run(QStringLiteral("x:1:done"), again), 0);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), before);
}

TEST(CatSheet, AMalformedEntryIsReportedAndFailsTheRunButNotTheOthers)
{
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/strips");
    Output output;
    EXPECT_EQ(CatSheet::writeSprites(
                  environmentOf({{QStringLiteral("PURRLOT_CAT_SPRITES"), folder},
                                 {QStringLiteral("PURRLOT_CAT_COATS"),
                                  QStringLiteral("a:b,good:1:stale,a:b:Done,a:b:c:d")}}),
                  output.outStream, output.errStream),
              1);
    // Too few fields, a state in the wrong case and too many fields all get the same message,
    // which quotes the entry as given. The valid entry between them is still written.
    EXPECT_EQ(output.err, QStringLiteral("skipped a:b: want name:seed:state\n"
                                         "skipped a:b:Done: want name:seed:state\n"
                                         "skipped a:b:c:d: want name:seed:state\n"));
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("good.png")});
}

TEST(CatSheet, WithoutItsVariablesAnExportLetsTheLaunchGoOn)
{
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/out");
    Output output;
    // Both the folder and the coats are needed. With either one missing the result is empty and
    // nothing is reported.
    EXPECT_FALSE(
        CatSheet::writeSprites(environmentOf({{QStringLiteral("PURRLOT_CAT_SPRITES"), folder}}),
                               output.outStream, output.errStream));
    EXPECT_FALSE(CatSheet::writeSprites(
        environmentOf({{QStringLiteral("PURRLOT_CAT_COATS"), QStringLiteral("a:b:done")}}),
        output.outStream, output.errStream));
    EXPECT_FALSE(
        CatSheet::writePortraits(environmentOf({{QStringLiteral("PURRLOT_CAT_PORTRAITS"), folder}}),
                                 output.outStream, output.errStream));
    // A list of nothing but a comma ends the run well, writing nothing.
    EXPECT_EQ(CatSheet::writeSprites(
                  environmentOf({{QStringLiteral("PURRLOT_CAT_SPRITES"), folder},
                                 {QStringLiteral("PURRLOT_CAT_COATS"), QStringLiteral(",")}}),
                  output.outStream, output.errStream),
              0);
    // A list that is set but holds no entries is different from no list: the export counts as
    // asked for and returns 0, so the launch does not go on.
    EXPECT_EQ(CatSheet::writePortraits(
                  environmentOf({{QStringLiteral("PURRLOT_CAT_PORTRAITS"), folder},
                                 {QStringLiteral("PURRLOT_CAT_COATS"), QStringLiteral(",")}}),
                  output.outStream, output.errStream),
              0);
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_TRUE(output.out.isEmpty());
}

TEST(CatSheet, PortraitsAreTrimmedLargeCatsWithTheirCaption)
{
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/portraits");
    Output output;
    EXPECT_EQ(CatSheet::writePortraits(
                  environmentOf(
                      {{QStringLiteral("PURRLOT_CAT_PORTRAITS"), folder},
                       {QStringLiteral("PURRLOT_CAT_COATS"), QStringLiteral("tom:seed:blocked")},
                       {QStringLiteral("PURRLOT_CAT_LABEL"), QStringLiteral("Tom")}}),
                  output.outStream, output.errStream),
              0);
    // In the order filesIn gives, by name. The export itself starts with the sitting cat, as its
    // first printed line shows.
    const QStringList expected = {"tom-blinking.png", "tom-leaping.png",  "tom-lying.png",
                                  "tom-sitting.png",  "tom-sleeping.png", "tom-standing.png",
                                  "tom-walking.png"};
    EXPECT_EQ(filesIn(folder), expected);
    const QStringList lines = output.out.split(u'\n', Qt::SkipEmptyParts);
    // An assertion, because lines[0] below must exist.
    ASSERT_EQ(lines.size(), 7);
    const QImage sitting(folder + QStringLiteral("/tom-sitting.png"));
    EXPECT_EQ(lines[0], QStringLiteral("wrote tom-sitting.png  %1\u00D7%2")
                            .arg(sitting.width())
                            .arg(sitting.height()));
    // Trimmed within the 768 × 636 render, and the caption hangs below the cat.
    EXPECT_LT(sitting.width(), 768);
    // The lower bounds catch a trim that cuts too much. The upper ones allow the full height but
    // not the full width, so at least one column must have been trimmed away.
    EXPECT_GT(sitting.width(), 300);
    EXPECT_LE(sitting.height(), 636);
    EXPECT_GT(sitting.height(), 450);
}
