#pragma once

#include "core/base/EnumStrings.h"
#include "core/board/Rgb.h"

#include <QString>
#include <QStringView>
#include <array>

namespace purrlot {

// A cat's looks: colours, markings, a body-size factor and an energy. Nothing of it is stored;
// it is derived from a fingerprint of a text (the session's nickname key), so the same
// session gets the same cat every time, across launches.
struct CatCoat {
    enum class Pattern { plain, tabby, patches, tuxedo };

    struct Base {
        Rgb fur;
        Rgb dark; // the shade of the fur used for shading and stripes
    };

    Rgb fur;
    Rgb dark;
    Rgb patch; // the fur of another row of the table
    Pattern pattern = Pattern::plain;
    bool socks = false;   // white paws
    bool tailTip = false; // tail tip in the dark shade
    double size = 1.0;    // body-size factor
    double energy = 0;    // 0 to 1 in steps of 1/255
    // Names the look by its table rows: two coats with the same key draw identically, so the
    // sprite cache keys its images by it.
    QString key;

    // The white of socks, the tuxedo's bib and chest, and the muzzle.
    static constexpr Rgb white = {0.97, 0.97, 0.96, 1};
    static constexpr std::array<Base, 8> bases = {{
        {{0.96, 0.62, 0.32, 1}, {0.83, 0.47, 0.20, 1}},
        {{0.62, 0.64, 0.68, 1}, {0.40, 0.42, 0.46, 1}},
        {{0.16, 0.16, 0.18, 1}, {0.07, 0.07, 0.08, 1}},
        {{0.96, 0.95, 0.93, 1}, {0.80, 0.78, 0.75, 1}},
        {{0.97, 0.86, 0.66, 1}, {0.88, 0.70, 0.48, 1}},
        {{0.62, 0.45, 0.30, 1}, {0.38, 0.26, 0.16, 1}},
        {{0.76, 0.72, 0.80, 1}, {0.55, 0.50, 0.60, 1}},
        {{0.45, 0.48, 0.55, 1}, {0.27, 0.29, 0.34, 1}},
    }};
    static constexpr std::array<Pattern, 4> patterns = {Pattern::plain, Pattern::tabby,
                                                        Pattern::patches, Pattern::tuxedo};
    static constexpr std::array<double, 5> sizes = {0.88, 0.95, 1.0, 1.05, 1.1};

    // FNV-1a over the text's UTF-8 bytes, then half of MurmurHash3's finaliser so that the
    // low bits, which pick the fur, depend on every byte.
    static quint64 fingerprint(QStringView text);
    // The coat of a text is coat(fingerprint(text)).
    static CatCoat coat(quint64 fingerprint);

    // Perceived lightness (Rec. 601 luma) of an sRGB colour.
    static double brightness(const Rgb& colour);

    bool operator==(const CatCoat&) const = default;
};

template <>
inline constexpr auto rawStrings<CatCoat::Pattern> =
    std::to_array<RawString<CatCoat::Pattern>>({{CatCoat::Pattern::plain, u"plain"},
                                                {CatCoat::Pattern::tabby, u"tabby"},
                                                {CatCoat::Pattern::patches, u"patches"},
                                                {CatCoat::Pattern::tuxedo, u"tuxedo"}});

size_t qHash(const CatCoat& coat, size_t seed = 0);

} // namespace purrlot
