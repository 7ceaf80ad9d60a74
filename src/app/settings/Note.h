#pragma once

#include <QLabel>

namespace purrlot {

// An explanatory caption under a control: small, secondary, wrapped, the full width.
class Note : public QLabel {
    Q_OBJECT

public:
    explicit Note(const QString& text, QWidget* parent = nullptr);
};

} // namespace purrlot
