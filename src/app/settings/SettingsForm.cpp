/*
 * Builds settings pages out of stacked sections, each a framed box of rows. Both public ways of
 * adding a row end in addRowWidget(), which pairs the row with a line above it and records the two
 * in m_rowList. From that list updateRows() works out what is shown, and it runs again whenever
 * setRowVisible() is called. A section whose rows are all hidden hides its box too. The static
 * show functions put values into controls with the controls' signals held back.
 */
#include "app/settings/SettingsForm.h"

#include "app/settings/Note.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace purrlot {

namespace {

constexpr int rowMargin = 10;

} // namespace

// m_rows is constructed on m_box, so m_box must stay declared before it in the class.
SettingsSection::SettingsSection(QWidget* header, QWidget* footer, QWidget* parent)
    : QWidget(parent), m_box(new QFrame(this)), m_rows(new QVBoxLayout(m_box))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (header) {
        header->setParent(this);
        layout->addWidget(header);
    }
    m_box->setObjectName(QStringLiteral("settingsSectionBox"));
    m_box->setFrameShape(QFrame::StyledPanel);
    m_box->setAutoFillBackground(true);
    m_box->setBackgroundRole(QPalette::Base);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    layout->addWidget(m_box);
    if (footer) {
        footer->setParent(this);
        layout->addWidget(footer);
    }
}

// Even the first row gets a line, since which row is the first one shown can change later;
// updateRows() decides which lines appear.
QWidget* SettingsSection::addRowWidget(QWidget* row)
{
    auto* line = new QFrame(m_box);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Midlight);
    m_rows->addWidget(line);
    row->setParent(m_box);
    m_rows->addWidget(row);
    m_rowList.push_back({line, row, true});
    updateRows();
    return row;
}

// The row must be the widget that addRow() or addWidget() returned, not the control inside it: a
// widget not in the list changes nothing.
void SettingsSection::setRowVisible(QWidget* row, bool visible)
{
    for (Row& each : m_rowList) {
        if (each.widget == row)
            each.visible = visible;
    }
    updateRows();
}

void SettingsSection::updateRows()
{
    // A line separates two shown rows; the first shown row has none above it.
    bool above = false;
    // With rows shown, hidden, shown, `above` is false, true, true on reaching them, so only the
    // third row's line appears.
    for (const Row& row : m_rowList) {
        row.widget->setVisible(row.visible);
        row.line->setVisible(row.visible && above);
        above = above || row.visible;
    }
    // A box with nothing shown in it would be an empty rounded frame.
    m_box->setVisible(above);
}

QWidget* SettingsSection::addRow(const QString& label, const QString& subtitle, QWidget* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // The margins come to 10 at the sides and 10 / 2 + 2 = 7 above and below.
    layout->setContentsMargins(rowMargin, rowMargin / 2 + 2, rowMargin, rowMargin / 2 + 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(label);
    title->setWordWrap(true);
    texts->addWidget(title);
    if (!subtitle.isEmpty())
        texts->addWidget(new Note(subtitle));
    // The stretch gives the texts the width the control leaves over, which is where a long title
    // wraps.
    layout->addLayout(texts, 1);
    if (control)
        layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    return addRowWidget(row);
}

QWidget* SettingsSection::addWidget(QWidget* widget)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowMargin, rowMargin / 2 + 2, rowMargin, rowMargin / 2 + 2);
    layout->addWidget(widget);
    return addRowWidget(row);
}

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent), m_sections(new QVBoxLayout(this))
{
    m_sections->setContentsMargins(20, 20, 20, 20);
    m_sections->setSpacing(18);
    m_sections->setSizeConstraint(QLayout::SetFixedSize);
    // The fixed-size layout would shrink a page to its content: hold the page width even for
    // a page with few or no sections.
    m_sections->addStrut(pageWidth - m_sections->contentsMargins().left() -
                         m_sections->contentsMargins().right());
    setFixedWidth(pageWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SettingsSection* SettingsForm::addSection(QWidget* header, QWidget* footer)
{
    return addSection(new SettingsSection(header, footer));
}

SettingsSection* SettingsForm::addSection(SettingsSection* section)
{
    section->setParent(this);
    // 500 less the margins of 20 on either side leaves 460 for each section.
    section->setFixedWidth(pageWidth - m_sections->contentsMargins().left() -
                           m_sections->contentsMargins().right());
    m_sections->addWidget(section);
    return section;
}

QLabel* SettingsForm::header(const QString& text)
{
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setContentsMargins(4, 0, 0, 0);
    return label;
}

void SettingsForm::showChecked(QAbstractButton* toggle, bool on)
{
    // Held until the function returns, so handlers of toggled() don't take the shown value for a
    // click and store it again.
    const QSignalBlocker quiet(toggle);
    toggle->setChecked(on);
}

void SettingsForm::showIndex(QComboBox* picker, int index)
{
    const QSignalBlocker quiet(picker);
    picker->setCurrentIndex(index);
}

void SettingsForm::showPosition(QAbstractSlider* slider, int position)
{
    const QSignalBlocker quiet(slider);
    // setValue() clamps to the slider's range, so the range has to be set first: 120 on a 0 to 100
    // slider shows as 100.
    slider->setValue(position);
}

} // namespace purrlot
