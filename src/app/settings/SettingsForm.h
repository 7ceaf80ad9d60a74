#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace purrlot {

// One group of a settings page: rows separated by thin lines inside a rounded box, with an
// optional header above the box and footer below it.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    explicit SettingsSection(QWidget* header = nullptr, QWidget* footer = nullptr,
                             QWidget* parent = nullptr);

    // A control with a label at the leading edge (and a smaller subtitle under it when
    // `subtitle` is not empty) and the control at the trailing edge. Returns the row.
    QWidget* addRow(const QString& label, const QString& subtitle, QWidget* control);
    // A row that takes the whole width (a note, a wide control). Returns the row.
    QWidget* addWidget(QWidget* widget);

private:
    QWidget* addRowWidget(QWidget* row);

    QFrame* m_box;
    QVBoxLayout* m_rows;
};

// The frame of every settings page: its sections stacked at a fixed width, at the height
// they need.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int pageWidth = 500;

    explicit SettingsForm(QWidget* parent = nullptr);

    SettingsSection* addSection(QWidget* header = nullptr, QWidget* footer = nullptr);

private:
    QVBoxLayout* m_sections;
};

} // namespace purrlot
