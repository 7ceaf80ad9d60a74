/*
 * Draws cats into PNG files when environment variables ask for it, then ends the process with a
 * status. There are three exports: a grid of coats against poses, a strip of frames for each
 * listed coat, and captioned portraits of each listed coat. In each, a thin entry point hands the
 * system environment to a writer, which draws an image, encodes it in memory and saves it. A
 * writer that was not asked returns nothing and the program carries on; otherwise its status goes
 * to the exit. The strips and portraits also need the coat list variable, without which they count
 * as not asked.
 */
#include "app/cats/CatSheet.h"

#include "app/board/ImageInk.h"
#include "app/cats/NameTag.h"
#include "core/base/UserFile.h"
#include "core/board/StatePalette.h"
#include "core/cats/CatCoatEntry.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

namespace purrlot::CatSheet {

namespace {

using Pose = CatPose;

// The sheet belongs to no triage state, so its sprites share this one accent; the strips and
// portraits take theirs from the state's palette.
constexpr Rgb sheetAccent{0.2, 0.5, 1.0, 1};
constexpr double sheetFrameInset = 36;
constexpr qreal portraitScale = 6;
// In points: at the portrait scale of 6 the canvas is 768 by 636 pixels before trimming.
constexpr QSizeF portraitFrame{128, 106};
constexpr double portraitTagFont = 10;
constexpr double portraitTagPadding = 2;
// In points from the canvas's top: 74 * 6 puts the tag's upper edge at pixel 444 of 636.
constexpr double portraitTagDrop = 74;
// In pixels of the finished picture, not points, so the portrait scale does not multiply it.
constexpr int portraitMargin = 8;

// The sheet's variable holds the path of one file; those of the sprites and portraits hold a
// folder, in which the files are named after the coat entries.
const char* const sheetVariable = "PURRLOT_CAT_SHEET";
const char* const spritesVariable = "PURRLOT_CAT_SPRITES";
const char* const portraitsVariable = "PURRLOT_CAT_PORTRAITS";
const char* const coatsVariable = "PURRLOT_CAT_COATS";
const char* const labelVariable = "PURRLOT_CAT_LABEL";

// Only the seed goes in, so an entry's name and state have no effect on its coat.
CatCoat coatOf(const QString& seed)
{
    return CatCoat::coat(CatCoat::fingerprint(seed));
}

// Null when the image cannot be allocated, which callers check before they open a painter on it.
// The fill is needed because a new QImage's pixels are uninitialised.
QImage bitmap(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

// Empty bytes stand for a failed encoding; `writePicture` turns them into a message.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// As a Double prints: the shortest text that reads back, with a digit after the point.
QString shortest(double value)
{
    // For example 1 gives "1" and becomes "1.0", while 0.85 stays as it is. Text with an exponent
    // gets no suffix, which would no longer read as a number.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// Only joins the two texts; the folder is neither checked nor created here.
QString inFolder(const QString& folder, const QString& file)
{
    return QDir(folder).filePath(file);
}

void reportSkipped(QTextStream& err, const CatCoatEntry& entry)
{
    err << "skipped " << entry.text << ": want name:seed:state\n";
    err.flush();
}

// The coat list of the sprite and portrait exports; nothing when the variable is absent.
std::optional<QList<CatCoatEntry>> coatList(const QProcessEnvironment& environment)
{
    // Tests for presence, not content: a variable that is set but empty still yields a list, and a
    // list without entries makes an export that writes nothing and succeeds.
    if (!environment.contains(QString::fromLatin1(coatsVariable)))
        return std::nullopt;
    return CatCoatEntry::list(environment.value(QString::fromLatin1(coatsVariable)));
}

// One exported picture, written where the developer asked; false, with a line on `err` saying
// why, when it was not.
bool writePicture(const QString& path, const QByteArray& bytes, QTextStream& err)
{
    // Holds the reason for a failure, so an empty optional means success. Without bytes no write
    // is attempted, and a file already at the path is left alone.
    const std::optional<QString> reason = bytes.isEmpty()
                                              ? QStringLiteral("no PNG data was made for ") + path
                                              : UserFile::write(path, bytes);
    if (!reason)
        return true;
    err << "not written: " << *reason << "\n";
    err.flush();
    return false;
}

// A picture that could not even be drawn ends the export.
int notDrawn(const QString& what, QTextStream& err)
{
    err << "not written: could not draw " << what << "\n";
    err.flush();
    return 1;
}

// `std::exit` does not destroy the callers' local streams, so text still in their buffers would be
// lost. They are flushed first, since they write into stdout and stderr, and then those two are
// flushed.
[[noreturn]] void end(int status, QTextStream* out = nullptr, QTextStream* err = nullptr)
{
    if (out)
        out->flush();
    if (err)
        err->flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

} // namespace

// The sheet's columns, left to right. The sleeping cell leaves its eyes flag false because `key`
// shuts them for that pose. The last cell is the fifth one mirrored.
const std::array<Cell, 10> cells = {{
    {Pose::standing, 0, false, false, 0, CatFacing::right},
    {Pose::standing, 1, false, false, 0, CatFacing::right},
    {Pose::standing, 3, false, false, 0, CatFacing::right},
    {Pose::standing, 0, true, false, 0, CatFacing::right},
    {Pose::sitting, 0, false, false, 0, CatFacing::right},
    {Pose::sitting, 0, false, false, 16, CatFacing::right},
    {Pose::sitting, 0, false, true, 0, CatFacing::right},
    {Pose::lying, 0, false, false, 0, CatFacing::right},
    {Pose::sleeping, 0, false, false, 0, CatFacing::right},
    {Pose::sitting, 0, false, false, 0, CatFacing::left},
}};

// The order is the strip's layout: frame i starts at i times the frame width, so moving or
// inserting an entry shifts the frames after it for whatever reads the strip.
const std::array<Cell, 10> webFrames = {{
    {Pose::sitting, 0, false, false, 0, CatFacing::right},
    {Pose::sitting, 0, false, false, 16, CatFacing::right},
    {Pose::sitting, 0, false, true, 0, CatFacing::right},
    {Pose::standing, 0, false, false, 0, CatFacing::right},
    {Pose::standing, 1, false, false, 0, CatFacing::right},
    {Pose::standing, 2, false, false, 0, CatFacing::right},
    {Pose::standing, 3, false, false, 0, CatFacing::right},
    {Pose::standing, 0, true, false, 0, CatFacing::right},
    {Pose::lying, 0, false, false, 0, CatFacing::right},
    {Pose::sleeping, 0, false, false, 0, CatFacing::right},
}};

// The label becomes part of the file name: an entry named "a" gives "a-sitting.png",
// "a-blinking.png" and so on.
const std::array<PortraitPose, 7> portraitPoses = {{
    {u"sitting", {Pose::sitting, 0, false, false, 0, CatFacing::right}},
    {u"blinking", {Pose::sitting, 0, false, true, 0, CatFacing::right}},
    {u"standing", {Pose::standing, 0, false, false, 0, CatFacing::right}},
    {u"walking", {Pose::standing, 1, false, false, 0, CatFacing::right}},
    {u"leaping", {Pose::standing, 0, true, false, 0, CatFacing::right}},
    {u"lying", {Pose::lying, 0, false, false, 0, CatFacing::right}},
    {u"sleeping", {Pose::sleeping, 0, false, false, 0, CatFacing::right}},
}};

// The facing is left out: sprites are made one way round and `drawCell` mirrors them, so both
// facings share a key. `accent` names the colour instead of holding it, so callers must pass a
// different text for each accent colour they draw with.
CatSprites::Key key(const Cell& cell, const CatCoat& coat, const QString& accent)
{
    CatSprites::Key key;
    key.coat = coat.key;
    key.accent = accent;
    key.pose = cell.pose;
    key.legFrame = cell.legFrame;
    key.leaping = cell.leaping;
    // A sleeping cat has its eyes shut whatever the cell says.
    key.eyesShut = cell.pose == CatPose::sleeping || cell.eyesShut;
    key.tail = cell.tail;
    key.size = CatSize::medium;
    return key;
}

// Fills `rect` exactly, without keeping the sprite's proportions. A null sprite leaves what was
// painted there before.
void drawCell(QPainter& painter, const QRect& rect, const QImage& sprite, CatFacing facing)
{
    if (sprite.isNull())
        return;
    // Scaled first and then mirrored, so that a left-facing cell is exactly its right-facing
    // picture turned over about the cell's middle.
    QImage scaled = sprite.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Drawing at a point honours the picture's pixel ratio: with a ratio of 2 the sprite would
    // cover only half the cell's width and height.
    scaled.setDevicePixelRatio(1);
    if (facing == CatFacing::left)
        scaled = scaled.mirrored(true, false);
    painter.drawImage(rect.topLeft(), scaled);
}

QImage sheet()
{
    QList<CatCoat> coats;
    // Fixed seeds, "sheet-0", "sheet-1" and so on, keep the rows comparable from one run to the
    // next.
    for (int i = 0; i < sheetCoats; ++i)
        coats.append(coatOf(QStringLiteral("sheet-") + QString::number(i)));

    QImage image =
        bitmap(int(cells.size()) * sheetCell.width(), int(coats.size()) * sheetCell.height());
    if (image.isNull())
        return image;
    QPainter painter(&image);
    const QString accent = QStringLiteral("sheet");
    for (int r = 0; r < coats.size(); ++r) {
        for (int c = 0; c < int(cells.size()); ++c) {
            const QRect rect(QPoint(c * sheetCell.width(), r * sheetCell.height()), sheetCell);
            // Two dark greys alternate like a chessboard, so neighbouring cells stay apart: row 0,
            // column 0 gets 0.15, and column 1 gets 0.19.
            const double level = (r + c) % 2 ? 0.19 : 0.15;
            painter.fillRect(rect, QColor::fromRgbF(float(level), float(level), float(level), 1));
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(rect).adjusted(sheetFrameInset, sheetFrameInset,
                                                   -sheetFrameInset, -sheetFrameInset));
            const Cell& cell = cells[std::size_t(c)];
            drawCell(painter, rect,
                     CatSprites::image(key(cell, coats[r], accent), coats[r], sheetAccent),
                     cell.facing);
        }
    }
    return image;
}

// All frames in one row on a clear background. The state gives both the accent colour and the text
// that stands for it in the sprite key, so the two always match.
QImage strip(const CatCoat& coat, TriageState state)
{
    QImage image = bitmap(int(webFrames.size()) * stripFrame.width(), stripFrame.height());
    if (image.isNull())
        return image;
    QPainter painter(&image);
    const Rgb accent = palette(state).accent;
    for (int i = 0; i < int(webFrames.size()); ++i) {
        const Cell& cell = webFrames[std::size_t(i)];
        drawCell(painter, QRect(QPoint(i * stripFrame.width(), 0), stripFrame),
                 CatSprites::image(key(cell, coat, toString(state)), coat, accent), cell.facing);
    }
    return image;
}

// The cell's facing is not read here, so the cat comes out unmirrored. If the cat or the tag
// cannot be drawn it is left out and the rest is still returned.
QImage portrait(const CatCoat& coat, TriageState state, const QString& caption, const Cell& cell)
{
    QImage image = bitmap(int(portraitFrame.width() * portraitScale),
                          int(portraitFrame.height() * portraitScale));
    if (image.isNull())
        return image;
    // The cat exactly as the sprite cache composes it, but drawn at the portrait's scale.
    const QImage cat = CatSprites::render(key(cell, coat, toString(state)), coat,
                                          palette(state).accent, portraitScale);
    const NameTag tag{CustomName{caption, {}}, state, portraitTagFont};
    const QImage label = tag.render(portraitScale, portraitTagPadding);

    // Both pictures are at the portrait's scale: placed in pixels, centred across, top down.
    QPainter painter(&image);
    // The left edge is rounded to a whole pixel so that the picture is not resampled: one 301
    // pixels wide on a canvas of 768 would start at 233.5 and is put at 234. `top` is in pixels
    // too.
    const auto centred = [&](const QImage& picture, double top) {
        const double left = (image.width() - picture.width()) / 2.0;
        QImage pixels = picture;
        pixels.setDevicePixelRatio(1);
        painter.drawImage(QPointF(std::round(left), top), pixels);
    };
    if (!cat.isNull())
        centred(cat, 0);
    // Drawn after the cat, so the tag lies over it where they meet.
    if (!label.isNull())
        centred(label, portraitTagDrop * portraitScale);
    return image;
}

// Crops to the ink plus `margin` pixels, less where the picture ends sooner. Nothing comes back
// for a null picture or one without ink. The ink is measured on a converted copy, but the crop is
// taken from `image` itself.
std::optional<QImage> trimmed(const QImage& image, int margin)
{
    if (image.isNull())
        return std::nullopt;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = pixels.width();
    const int height = pixels.height();
    // Alpha under 3 is antialiasing haze, not ink.
    const QRect ink = ImageInk::bounds(pixels, 3);
    if (ink.isEmpty())
        return std::nullopt;
    const int left = std::max(ink.left() - margin, 0);
    const int top = std::max(ink.top() - margin, 0);
    // QRect's right and bottom are the last pixels inside, hence the 1 to get an exclusive end:
    // ink ending at 700 with a margin of 8 gives 709.
    const int right = std::min(ink.right() + margin + 1, width);
    const int bottom = std::min(ink.bottom() + margin + 1, height);
    QImage cropped = image.copy(left, top, right - left, bottom - top);
    return cropped;
}

// Nothing when not asked, 0 when the file was written, 1 when drawing, encoding or writing failed.
std::optional<int> writeSheet(const QProcessEnvironment& environment, QTextStream& err)
{
    if (!environment.contains(QString::fromLatin1(sheetVariable)))
        return std::nullopt;
    const QString path = environment.value(QString::fromLatin1(sheetVariable));
    const QImage image = sheet();
    if (image.isNull())
        return notDrawn(path, err);
    // A sheet that was not written is no success, whatever the encoder did.
    return writePicture(path, png(image), err) ? 0 : 1;
}

// A malformed entry or a failed write sets the status to 1 and the remaining entries still get
// their turn; later successes do not reset it. Only a strip that cannot be drawn stops the loop.
std::optional<int> writeSprites(const QProcessEnvironment& environment, QTextStream& out,
                                QTextStream& err)
{
    if (!environment.contains(QString::fromLatin1(spritesVariable)))
        return std::nullopt;
    const std::optional<QList<CatCoatEntry>> entries = coatList(environment);
    if (!entries)
        return std::nullopt;
    const QString folder = environment.value(QString::fromLatin1(spritesVariable));
    int status = 0;
    for (const CatCoatEntry& entry : *entries) {
        if (!entry.valid) {
            reportSkipped(err, entry);
            status = 1;
            continue;
        }
        const CatCoat coat = coatOf(entry.seed);
        const QImage image = strip(coat, entry.state);
        const QString path = inFolder(folder, entry.name + QStringLiteral(".png"));
        if (image.isNull())
            return notDrawn(path, err);
        if (!writePicture(path, png(image), err)) {
            status = 1;
            continue;
        }
        out << "wrote " << QFileInfo(path).absoluteFilePath() << "  coat " << coat.key << "  size "
            << shortest(coat.size) << "\n";
    }
    // The early return above skips this flush; `end` flushes the stream again before exiting.
    out.flush();
    return status;
}

std::optional<int> writePortraits(const QProcessEnvironment& environment, QTextStream& out,
                                  QTextStream& err)
{
    if (!environment.contains(QString::fromLatin1(portraitsVariable)))
        return std::nullopt;
    const std::optional<QList<CatCoatEntry>> entries = coatList(environment);
    if (!entries)
        return std::nullopt;
    const QString folder = environment.value(QString::fromLatin1(portraitsVariable));
    // A label that is set but empty is kept as an empty caption; the default applies only when the
    // variable is absent.
    const QString caption = environment.contains(QString::fromLatin1(labelVariable))
                                ? environment.value(QString::fromLatin1(labelVariable))
                                : QStringLiteral("Purrlot");
    int status = 0;
    for (const CatCoatEntry& entry : *entries) {
        if (!entry.valid) {
            reportSkipped(err, entry);
            status = 1;
            continue;
        }
        const CatCoat coat = coatOf(entry.seed);
        for (const PortraitPose& pose : portraitPoses) {
            const std::optional<QImage> picture =
                trimmed(portrait(coat, entry.state, caption, pose.cell), portraitMargin);
            // A portrait that could not be drawn or has no ink becomes empty bytes, which
            // `writePicture` reports as a failure, and the next pose follows.
            const QByteArray bytes = picture ? png(*picture) : QByteArray();
            const QString file = entry.name + u'-' + pose.label.toString() + QStringLiteral(".png");
            if (!writePicture(inFolder(folder, file), bytes, err)) {
                status = 1;
                continue;
            }
            // `picture` holds a value here: without one the bytes are empty and the failed write
            // has already moved on to the next pose.
            out << "wrote " << file << "  " << picture->width() << QChar(0x00D7)
                << picture->height() << "\n";
        }
    }
    out.flush();
    return status;
}

void writeIfAsked()
{
    QTextStream err(stderr);
    // The condition tests whether there is a status, not its value, so a successful 0 ends the
    // process as well.
    if (const std::optional<int> status = writeSheet(QProcessEnvironment::systemEnvironment(), err))
        end(*status, nullptr, &err);
}

// Returns only when the export was not asked for; its streams are then flushed by their own
// destructors.
void writeSpritesIfAsked()
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (const std::optional<int> status =
            writeSprites(QProcessEnvironment::systemEnvironment(), out, err))
        end(*status, &out, &err);
}

void writePortraitsIfAsked()
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (const std::optional<int> status =
            writePortraits(QProcessEnvironment::systemEnvironment(), out, err))
        end(*status, &out, &err);
}

} // namespace purrlot::CatSheet
