#pragma once

#include "core/base/Date.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchMark.h"
#include "core/search/SearchMatcher.h"
#include "core/search/SearchQuery.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QTimeZone>
#include <vector>

class QPainter;
class QPalette;

namespace purrlot {

// One row of the search results as a value: what it shows and whether it is the selection.
// A row equal to the one drawn before needs no drawing again. Sizes are in points (logical
// pixels); a row is laid out as a band the list's full width, with its own insets.
struct SearchRow {
    SearchEntry entry;
    SearchQuery query; // its terms are emphasised; the detail line depends on it
    bool selected = false;
    Date now; // what the age and the detail line are told against

    bool operator==(const SearchRow&) const = default;

    static constexpr double height = 44;
    // The selection's corners: the older, smaller radius, as this desktop has no newer look.
    static constexpr double cornerRadius = 8;
    static constexpr double outerInset = 8;  // from the list's edges to the selection background
    static constexpr double innerInset = 10; // from the background to the row's content

    // The system colours a row is painted in, named as the Mac names them.
    struct Palette {
        QColor label;
        QColor secondaryLabel;
        QColor tertiaryLabel;
        QColor selectedText;       // text on the selected row
        QColor selectedBackground; // the selected row's fill
        QColor red;
        QColor green;
        QColor blue;

        // From the desktop's palette: the window text at the Mac's label opacities for a light
        // or a dark window and the selection's highlight colours; red, green and blue are the
        // board's colours for sessions that need you, are ready and are working.
        static Palette of(const QPalette& palette);
        bool operator==(const Palette&) const = default;
    };

    enum class Element {
        sourceSymbol,
        title,
        titleEmphasis,
        hiddenMark,
        detail,
        detailEmphasis,
        age,
        sourceLine,
    };
    static QColor colour(Element element, bool selected, bool hidden, const Palette& palette);

    // The status mark: which symbol and in which colour. Red, green and blue keep their colour
    // on the selected row; the neutral marks take the selected text's.
    struct Mark {
        QString symbol;
        QColor colour;
        bool operator==(const Mark&) const = default;
    };
    static Mark mark(SearchMark mark, bool selected, const Palette& palette);

    // Everything the row writes, worked out once per value.
    struct Texts {
        std::vector<SearchMatcher::Range> titleEmphasis;
        QString detail; // empty: no second line
        std::vector<SearchMatcher::Range> detailEmphasis;
        QString detailTooltip; // the folder, "~" for home; empty without a folder
        QString age;
        QString ageTooltip;
        QString sourceLine;
    };
    Texts texts(const QTimeZone& zone, const QLocale& locale, const QString& home) const;

    // Where each part lies in a band of `width` whose top left is the origin. Text rectangles
    // are as wide as their text, cut at the room there is; `hiddenMark` and `detail` are empty
    // when the row has none.
    struct Layout {
        QRectF background;
        QRectF symbol; // the 28-point frame the source symbol is centred in
        QRectF title;
        QRectF hiddenMark;
        QRectF detail;
        QRectF mark;
        QRectF age;
        QRectF sourceLine;
    };
    Layout layout(double width, const Texts& texts) const;

    // The tooltip at a point of the band and the part it belongs to; empty where there is none.
    struct Tip {
        QString text;
        QRectF area;
    };
    Tip toolTip(const QPointF& point, const Layout& layout, const Texts& texts) const;

    // Paints the row into the band of `width` at the painter's origin.
    void paint(QPainter& painter, double width, const Texts& texts, const Layout& layout,
               const Palette& palette) const;

    // The system font at `size` points.
    static QFont font(double size, bool semibold = false);
};

} // namespace purrlot
