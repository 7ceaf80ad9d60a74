#pragma once

#include <QString>
#include <QWidget>

namespace purrlot {

// The end mark of a slider: a small shape in the secondary colour, centred in a 16-pixel
// column. The shapes are named like the symbols they stand for: "square.fill",
// "circle.fill" and "circle.dotted"; `size` is the shape's size in pixels.
class Edge : public QWidget {
    Q_OBJECT

public:
    static constexpr int columnWidth = 16;

    Edge(const QString& symbol, double size, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    double symbolSize() const { return m_size; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
};

} // namespace purrlot
