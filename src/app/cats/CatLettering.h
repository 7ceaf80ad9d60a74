#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace purrlot {

// Text of the cat pictures at any point size, fractional ones included, measured and drawn the
// same at every scale: the font is set large and unhinted and drawn scaled down.
class CatLettering {
public:
    CatLettering(double points, QFont::Weight weight);

    double width(const QString& text) const;
    double lineHeight() const;
    // The text cut at its end with an ellipsis so that it fits `width`.
    QString elided(const QString& text, double width) const;
    // Draws one line with its box's top left corner at `topLeft`.
    void draw(QPainter& painter, QPointF topLeft, const QString& text) const;

private:
    QFont m_font;
    double m_factor; // points per pixel of the large font
};

} // namespace purrlot
