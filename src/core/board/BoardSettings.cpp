/*
 * Defines the board's settings and the functions that check what was stored for them. Each reader
 * takes a loosely typed value and returns either a usable one or nothing. Wrong types and
 * non-finite numbers are refused, while finite numbers outside a permitted range are pulled to its
 * nearest end.
 */
#include "core/board/BoardSettings.h"

#include "core/board/BoardGrid.h"

#include <QVariantList>
#include <algorithm>
#include <cmath>

namespace purrlot::BoardSettings {

namespace {

// A whole number that fits; 2.5, true and "3" are not.
std::optional<qint64> readWhole(const QVariant& stored)
{
    if (!Settings::isNumber(stored))
        return std::nullopt;
    // Integers skip the conversion to double, which would lose digits beyond 2^53.
    if (stored.metaType().id() == QMetaType::LongLong || stored.metaType().id() == QMetaType::Int)
        return stored.toLongLong();
    const double value = stored.toDouble();
    // NaN fails the first test and infinity the second, which also keeps the cast below inside the
    // range of qint64.
    if (value != std::trunc(value) || !(std::abs(value) < 9.2e18))
        return std::nullopt;
    return qint64(value);
}

std::optional<double> readFinite(const QVariant& stored)
{
    if (!Settings::isNumber(stored))
        return std::nullopt;
    const double value = stored.toDouble();
    // This has to come before any clamping, because std::clamp lets NaN through and would turn
    // infinity into a bound.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> readScale(const QVariant& stored)
{
    const std::optional<double> value = readFinite(stored);
    if (!value)
        return std::nullopt;
    return BoardGrid::clampScale(*value);
}

std::optional<double> readTransparency(const QVariant& stored)
{
    const std::optional<double> value = readFinite(stored);
    if (!value)
        return std::nullopt;
    // A stored 1.2 reads as 0.85 and -1 as 0.
    return std::clamp(*value, 0.0, 0.85);
}

// The outer optional tells whether the stored value could be read, the inner one whether there is
// a position. Both coordinates must be finite numbers, or the whole pair is refused.
std::optional<std::optional<QPointF>> readTopLeft(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = stored.toList();
    if (list.size() != 2)
        return std::nullopt;
    const std::optional<double> x = readFinite(list[0]);
    const std::optional<double> y = readFinite(list[1]);
    if (!x || !y)
        return std::nullopt;
    return std::optional<QPointF>(QPointF(*x, *y));
}

// No position is written as an invalid QVariant, which is not a list, so readTopLeft returns
// nothing for it.
QVariant storeTopLeft(const std::optional<QPointF>& topLeft)
{
    if (!topLeft)
        return {};
    return QVariantList{topLeft->x(), topLeft->y()};
}

} // namespace

const Setting<bool> alwaysOnTop{"alwaysOnTop", true, Settings::readBool};
const Setting<qint64> columns{"columns", 5, readWhole};
const Setting<bool> singleRow{"singleRow", false, Settings::readBool};
const Setting<double> scale{"scale", 1.0, readScale};
const Setting<qint64> bounceCount{"bounceCount", 3, readWhole};
const Setting<double> backdropTransparency{"backdropTransparency", 0, readTransparency};
const Setting<std::optional<QPointF>> windowTopLeft{"windowTopLeft", std::nullopt, readTopLeft,
                                                    storeTopLeft};

} // namespace purrlot::BoardSettings
