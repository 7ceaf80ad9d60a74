/*
 * Measures and draws text with one 100 pixel font, bringing results back to points through a
 * single factor, so widths stay proportional at any size.
 */
#include "app/cats/CatLettering.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

namespace purrlot {

namespace {

constexpr int referencePixels = 100;

} // namespace

CatLettering::CatLettering(double points, QFont::Weight weight)
    : m_font(QGuiApplication::font()), m_factor(points / referencePixels)
{
    m_font.setPixelSize(referencePixels);
    m_font.setWeight(weight);
    m_font.setHintingPreference(QFont::PreferNoHinting);
}

double CatLettering::width(const QString& text) const
{
    return QFontMetricsF(m_font).horizontalAdvance(text) * m_factor;
}

double CatLettering::lineHeight() const
{
    return QFontMetricsF(m_font).height() * m_factor;
}

QString CatLettering::elided(const QString& text, double width) const
{
    // Keeps the division below from a zero factor. At 12 points the factor is 0.12, so a limit of
    // 60 becomes 500 font pixels.
    if (m_factor <= 0)
        return {};
    return QFontMetricsF(m_font).elidedText(text, Qt::ElideRight, width / m_factor);
}

void CatLettering::draw(QPainter& painter, QPointF topLeft, const QString& text) const
{
    painter.save();
    painter.translate(topLeft);
    painter.scale(m_factor, m_factor);
    painter.setFont(m_font);
    // drawText places the baseline, so the ascent moves the line down from its top edge.
    painter.drawText(QPointF(0, QFontMetricsF(m_font).ascent()), text);
    painter.restore();
}

} // namespace purrlot
