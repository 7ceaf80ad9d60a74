#include "app/tray/DockIcon.h"

#include "core/board/BoardIcon.h"
#include "core/board/StatePalette.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <algorithm>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

using Slots = std::vector<std::optional<TrackedSession>>;

Slots slotsOf(std::initializer_list<std::optional<TriageState>> states)
{
    Slots slots;
    int n = 0;
    for (const std::optional<TriageState>& state : states) {
        if (!state) {
            slots.push_back(std::nullopt);
            continue;
        }
        TrackedSession tracked;
        tracked.session.id = QString::number(n++);
        tracked.state = *state;
        slots.push_back(tracked);
    }
    return slots;
}

// The colour at the middle of a cell, as 8-bit sRGB, in an icon of the image's size.
QRgb pixelAtCell(const QImage& image, std::size_t index)
{
    const auto cells = BoardIcon::cells({}, image.width(), DockIcon::columns, DockIcon::rows);
    return image.pixel(cells.at(index).rect.center().toPoint());
}

QRgb colourOf(const Rgb& rgb)
{
    return qRgba(qRound(rgb.red * 255), qRound(rgb.green * 255), qRound(rgb.blue * 255),
                 qRound(rgb.alpha * 255));
}

} // namespace

TEST(DockIcon, DrawsOnlyWhenTheFirstSixStatesChange)
{
    int applied = 0;
    DockIcon icon([&](const QIcon&) { ++applied; });

    // An empty board at start leaves the program's own icon.
    EXPECT_FALSE(icon.update({}));
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(icon.image().isNull());

    using S = TriageState;
    Slots board = slotsOf({S::working, S::done, S::recent, S::stale, S::stale, S::stale, S::done});
    EXPECT_TRUE(icon.update(board));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(icon.image().size(), QSize(512, 512));

    // Titles, ages and the seventh tile are not drawn.
    board[0]->session.title = QStringLiteral("renamed");
    board[0]->age = 500;
    board[6]->state = S::blocked;
    EXPECT_FALSE(icon.update(board));
    EXPECT_EQ(icon.redraws(), 1);

    // The first tile turns blocked: one redraw, its cell in the blocked accent.
    board[0]->state = S::blocked;
    EXPECT_TRUE(icon.update(board));
    EXPECT_FALSE(icon.update(board));
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(icon.lastSignature(), QStringLiteral("blocked,done,recent,stale,stale,stale"));
    EXPECT_EQ(pixelAtCell(icon.image(), 0), colourOf(palette(S::blocked).accent));

    // A pin opens a hole at the second slot.
    board.insert(board.begin() + 1, std::nullopt);
    EXPECT_TRUE(icon.update(board));
    EXPECT_EQ(icon.lastSignature(), QStringLiteral("blocked,-,done,recent,stale,stale"));
    EXPECT_EQ(pixelAtCell(icon.image(), 1), colourOf(BoardIcon::emptyCellColour));

    // Once drawn, an empty board draws the plate with six empty cells.
    EXPECT_TRUE(icon.update({}));
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(pixelAtCell(icon.image(), i), colourOf(BoardIcon::emptyCellColour)) << i;
    EXPECT_EQ(applied, 4);
}

TEST(DockIcon, BecomesTheApplicationsWindowIcon)
{
    DockIcon icon;
    ASSERT_TRUE(icon.update(slotsOf({TriageState::blocked})));
    const QIcon shown = QApplication::windowIcon();
    ASSERT_FALSE(shown.isNull());
    const QImage image = shown.pixmap(QSize(512, 512)).toImage();
    // The picture stays beside the test for whoever wants to look at it.
    icon.image().save(QDir::current().absoluteFilePath(QStringLiteral("purrlot-dock-icon.png")));
    EXPECT_EQ(pixelAtCell(image, 0), colourOf(palette(TriageState::blocked).accent));
}

TEST(DockIcon, TheWindowSystemGetsSmallSizesThatLookLikeTheFullDrawing)
{
    QIcon sent;
    DockIcon icon([&](const QIcon& shown) { sent = shown; });
    using S = TriageState;
    ASSERT_TRUE(icon.update(slotsOf({S::blocked, S::done, S::working, std::nullopt, S::stale})));
    QList<QSize> sizes = sent.availableSizes();
    std::sort(sizes.begin(), sizes.end(),
              [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}}));

    // Each drawn at its size, it looks like the full drawing made that small.
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        const QImage small = sent.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage shrunk = icon.image()
                                  .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(small.size(), size);
        double difference = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                for (int shift : {0, 8, 16, 24})
                    difference += std::abs(int((small.pixel(x, y) >> shift) & 0xff) -
                                           int((shrunk.pixel(x, y) >> shift) & 0xff));
        // On average within a few levels of 255 per channel: edges differ by a fraction.
        EXPECT_LT(difference / (size.width() * size.height() * 4), 12.0);
        if (size.width() >= 32) {
            EXPECT_EQ(pixelAtCell(small, 0), colourOf(palette(S::blocked).accent));
        }
    }
}
