#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>
#include <vector>

class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLabel;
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
    // Shows or hides a row that add...() returned, with the line above it, so that a note
    // that comes and goes leaves no double line behind.
    void setRowVisible(QWidget* row, bool visible);

private:
    struct Row {
        QFrame* line;
        QWidget* widget;
        bool visible;
    };

    QWidget* addRowWidget(QWidget* row);
    void updateRows();

    QFrame* m_box;
    QVBoxLayout* m_rows;
    std::vector<Row> m_rowList;
};

// The frame of every settings page: its sections stacked at a fixed width, at the height
// they need.
class SettingsForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int pageWidth = 500;

    explicit SettingsForm(QWidget* parent = nullptr);

    SettingsSection* addSection(QWidget* header = nullptr, QWidget* footer = nullptr);
    // A section built elsewhere (one that brings its own behaviour), added after the others.
    SettingsSection* addSection(SettingsSection* section);

    // A section's header: its text in bold.
    static QLabel* header(const QString& text);

    // Show a stored value in a control without handing it back as the user's choice.
    static void showChecked(QAbstractButton* toggle, bool on);
    static void showIndex(QComboBox* picker, int index);
    static void showPosition(QAbstractSlider* slider, int position);

private:
    QVBoxLayout* m_sections;
};

} // namespace purrlot
