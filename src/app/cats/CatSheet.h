#pragma once

#include "app/cats/CatSprites.h"
#include "core/cats/CatFacing.h"
#include "core/cats/CatPose.h"
#include "core/session/TriageState.h"

#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QStringView>
#include <array>
#include <optional>

class QPainter;
class QTextStream;

namespace purrlot {

// The developer's image exports of the cats, asked for through the environment at start-up:
// a contact sheet of eight sample coats (PURRLOT_CAT_SHEET), a sprite strip per listed coat
// (PURRLOT_CAT_SPRITES) and large trimmed portraits (PURRLOT_CAT_PORTRAITS); the coats come
// from PURRLOT_CAT_COATS, the portraits' caption from PURRLOT_CAT_LABEL. Each returns at once
// when its variable is not set; when it acts, it writes its files and ends the process.
namespace CatSheet {

// One picture to draw.
struct Cell {
    CatPose pose = CatPose::standing;
    int legFrame = 0;
    bool leaping = false;
    bool eyesShut = false;
    double tail = 0;
    CatFacing facing = CatFacing::right;
};

struct PortraitPose {
    QStringView label;
    Cell cell;
};

// The contact sheet's ten columns, the ten frames of a sprite strip, the seven portraits.
extern const std::array<Cell, 10> cells;
extern const std::array<Cell, 10> webFrames;
extern const std::array<PortraitPose, 7> portraitPoses;

inline constexpr QSize sheetCell{324, 270};
inline constexpr QSize stripFrame{216, 180};
inline constexpr int sheetCoats = 8;

// The sprite key of a cell: a sleeping cat always has its eyes shut; the facing is the
// drawing's business, not the sprite's.
CatSprites::Key key(const Cell& cell, const CatCoat& coat, const QString& accent);

// Draws a sprite scaled into `rect`, mirrored about its middle for a cell facing left.
void drawCell(QPainter& painter, const QRect& rect, const QImage& sprite, CatFacing facing);

// The contact sheet, the sprite strip of one coat and one portrait (at 6 pixels per point,
// untrimmed); a null image when the bitmap cannot be made.
QImage sheet();
QImage strip(const CatCoat& coat, TriageState state);
QImage portrait(const CatCoat& coat, TriageState state, const QString& caption, const Cell& cell);

// The image cropped to its pixels of alpha 3 or more and `margin` pixels round them; nothing
// when no pixel is that opaque.
std::optional<QImage> trimmed(const QImage& image, int margin);

// The work of each export without ending the process: nothing when its variables do not ask
// for it, else the exit status. Every file that is not written gets a line on `err` saying why.
std::optional<int> writeSheet(const QProcessEnvironment& environment, QTextStream& err);
std::optional<int> writeSprites(const QProcessEnvironment& environment, QTextStream& out,
                                QTextStream& err);
std::optional<int> writePortraits(const QProcessEnvironment& environment, QTextStream& out,
                                  QTextStream& err);

void writeIfAsked();
void writeSpritesIfAsked();
void writePortraitsIfAsked();

} // namespace CatSheet

} // namespace purrlot
