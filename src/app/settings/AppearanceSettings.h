#pragma once

#include "app/settings/SettingsForm.h"
#include "core/settings/SliderScale.h"

class QSlider;

namespace purrlot {

class SettingsWatch;

// The Appearance page: how big the tiles are and how see-through the board's backdrop is. It
// only stores them; the board's window controller hears of the change and applies it.
class AppearanceSettings : public SettingsForm {
    Q_OBJECT

public:
    static constexpr SliderScale tileSize{0.2, 2.2};
    static constexpr SliderScale transparency{0, 0.85};

    // `composited`: a compositing manager runs; without one the backdrop cannot be
    // see-through, and a note under the slider says so.
    explicit AppearanceSettings(SettingsWatch& settings, bool composited = true,
                                QWidget* parent = nullptr);

    // Why the transparency changes nothing here; none with a compositing manager.
    static QString noCompositorText();
    QWidget* noCompositorNote() const { return m_noCompositorNote; }

    QSlider* tileSizeSlider() const { return m_tileSize; }
    QSlider* transparencySlider() const { return m_transparency; }

private:
    void tileSizeMoved(int position);
    void transparencyMoved(int position);
    void refresh();

    SettingsWatch& m_settings;
    QSlider* m_tileSize;
    QSlider* m_transparency;
    QWidget* m_noCompositorNote = nullptr;
};

} // namespace purrlot
