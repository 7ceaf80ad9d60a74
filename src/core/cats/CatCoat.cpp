/*
 * Derives a whole coat from a text in two steps: the text is hashed to 64 bits, then separate
 * shifts of that number pick table rows, markings, size and energy. No randomness or state is
 * involved, so changing a shift, a table's order or its length changes existing cats.
 */
#include "core/cats/CatCoat.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QLocale>

namespace purrlot {

namespace {

// The tuxedo's white bib does not show on the lightest furs; those get patches instead.
constexpr double tuxedoBrightest = 0.8;

QString shortest(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Written as a Double reads back ("1.0", not "1"): the key must stay what it always was.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

quint64 CatCoat::fingerprint(QStringView text)
{
    quint64 h = 0xcbf29ce484222325ULL;
    const QByteArray bytes = text.toUtf8();
    for (const char byte : bytes) {
        // Plain char may be signed; without the cast a byte from 0x80 up would sign-extend and
        // flip the high bits of the hash too.
        h ^= static_cast<unsigned char>(byte);
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

CatCoat CatCoat::coat(quint64 f)
{
    static_assert(bases.size() >= 2, "the patch row is chosen among the other rows");
    const quint64 n = bases.size();

    CatCoat coat;
    const quint64 i = f % n;
    coat.fur = bases[i].fur;
    coat.dark = bases[i].dark;

    coat.pattern = patterns[(f >> 8) & 3];
    if (coat.pattern == Pattern::tuxedo && brightness(coat.fur) > tuxedoBrightest)
        coat.pattern = Pattern::patches;

    // The offset from i runs from 1 to n - 1, so the patch row is never the fur's own. With 8
    // rows, i = 6 and a remainder of 3 give (6 + 1 + 3) % 8 = 2.
    const quint64 j = (i + 1 + ((f >> 16) % (n - 1))) % n;
    coat.patch = bases[j].fur;

    coat.socks = (f >> 24) & 1;
    coat.tailTip = (f >> 25) & 1;
    coat.size = sizes[(f >> 28) % sizes.size()];
    coat.energy = double((f >> 32) & 0xFF) / 255.0;

    // Built after the tuxedo swap, so it names the pattern really drawn, as in
    // "0-tabby-3-true-false-1.0". Energy is left out.
    coat.key = QString::number(i) + u'-' + toString(coat.pattern) + u'-' + QString::number(j) +
               u'-' + yesNo(coat.socks) + u'-' + yesNo(coat.tailTip) + u'-' + shortest(coat.size);
    return coat;
}

double CatCoat::brightness(const Rgb& colour)
{
    return 0.299 * colour.red + 0.587 * colour.green + 0.114 * colour.blue;
}

size_t qHash(const CatCoat& coat, size_t seed)
{
    const auto colour = [](const Rgb& c) { return qHashMulti(0, c.red, c.green, c.blue, c.alpha); };
    return qHashMulti(seed, colour(coat.fur), colour(coat.dark), colour(coat.patch),
                      int(coat.pattern), coat.socks, coat.tailTip, coat.size, coat.energy,
                      coat.key);
}

} // namespace purrlot
