/*
 * Shows two sliders, for tile size and backdrop transparency, and stores their values as they
 * move. A slider holds whole-number positions, so a SliderScale converts on the way in and out:
 * valueAt() when a move is stored, positionOf() when refresh() loads a setting. SettingsWatch
 * reports changes made elsewhere, and refresh() then moves the sliders to match.
 */
#include "app/settings/AppearanceSettings.h"

#include "app/settings/Edge.h"
#include "app/settings/Note.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/Settings.h"
#include "core/board/BoardSettings.h"

#include <QHBoxLayout>
#include <QSlider>

namespace purrlot {

namespace {

constexpr int sliderWidth = 190;

// The slider runs over the scale's steps, not its real values. Keyboard steps are fractions of
// that range: with 1000 steps an arrow key moves 10 and a page key 100. The division is on
// integers, so a scale of fewer than 100 steps would get a single step of 0.
QSlider* makeSlider(const SliderScale& scale, const QString& name)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, scale.steps);
    slider->setSingleStep(scale.steps / 100);
    slider->setPageStep(scale.steps / 10);
    slider->setFixedWidth(sliderWidth);
    // The row already shows the title.
    slider->setAccessibleName(name);
    return slider;
}

// Puts the slider between its two end marks. The layout makes all three children of the returned
// box, which then owns them.
QWidget* withEnds(QSlider* slider, Edge* left, Edge* right)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(left);
    layout->addWidget(slider);
    layout->addWidget(right);
    return box;
}

} // namespace

QString AppearanceSettings::noCompositorText()
{
    return QStringLiteral("This desktop runs no compositing manager, so the board can't be "
                          "see-through: it stays solid whatever is set here.");
}

AppearanceSettings::AppearanceSettings(SettingsWatch& settings, bool composited, QWidget* parent)
    : SettingsForm(parent), m_settings(settings),
      m_tileSize(makeSlider(tileSize, QStringLiteral("Tile size"))),
      m_transparency(makeSlider(transparency, QStringLiteral("Transparency")))
{
    SettingsSection* section = addSection();
    section->addRow(QStringLiteral("Tile size"),
                    QStringLiteral("You can also drag the board's corner, press Ctrl+= or Ctrl+-, "
                                   "or scroll with Ctrl held over the board."),
                    withEnds(m_tileSize, new Edge(QStringLiteral("square.fill"), 7),
                             new Edge(QStringLiteral("square.fill"), 12)));
    section->addRow(QStringLiteral("Transparency"),
                    QStringLiteral("It turns solid while your pointer's on the board, so you can "
                                   "always read it."),
                    withEnds(m_transparency, new Edge(QStringLiteral("circle.fill"), 10),
                             new Edge(QStringLiteral("circle.dotted"), 10)));
    // The note is created only when it applies, so m_noCompositorNote stays null on a composited
    // desktop.
    if (!composited) {
        m_noCompositorNote = new Note(noCompositorText());
        section->addWidget(m_noCompositorNote);
    }
    // The stored values are shown before the sliders are connected, so this first load, which has
    // to land on whole positions, cannot write a rounded value back.
    refresh();
    connect(m_tileSize, &QSlider::valueChanged, this, &AppearanceSettings::tileSizeMoved);
    connect(m_transparency, &QSlider::valueChanged, this, &AppearanceSettings::transparencyMoved);
    connect(&m_settings, &SettingsWatch::changed, this, &AppearanceSettings::refresh);
}

void AppearanceSettings::tileSizeMoved(int position)
{
    m_settings.set(BoardSettings::scale, tileSize.valueAt(position));
}

void AppearanceSettings::transparencyMoved(int position)
{
    m_settings.set(BoardSettings::backdropTransparency, transparency.valueAt(position));
}

void AppearanceSettings::refresh()
{
    const Settings& settings = m_settings.settings();
    showPosition(m_tileSize, tileSize.positionOf(settings.get(BoardSettings::scale)));
    showPosition(m_transparency,
                 transparency.positionOf(settings.get(BoardSettings::backdropTransparency)));
}

} // namespace purrlot
