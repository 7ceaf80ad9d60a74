#pragma once

#include "app/settings/SettingsForm.h"
#include "core/cats/CatClickModifier.h"

#include <QComboBox>
#include <functional>

class QCheckBox;

namespace purrlot {

class SettingsWatch;

// A picker of what a click on a cat with one modifier held does.
class CatClickPicker : public QComboBox {
    Q_OBJECT

public:
    CatClickPicker(CatClickModifier modifier, SettingsWatch& settings, QWidget* parent = nullptr);

    CatClickModifier modifier() const { return m_modifier; }
    // "Ctrl-click a cat" and the like: the row's label.
    QString label() const;
    void refresh();

private:
    void chosen(int index);

    CatClickModifier m_modifier;
    SettingsWatch& m_settings;
};

// The Alerts page: a tile's bounce, when a finished result counts as read, and the cats.
class AlertSettings : public SettingsForm {
    Q_OBJECT

public:
    // `syncCats` tells the cat herd to look at its settings again; it may be empty.
    AlertSettings(SettingsWatch& settings, std::function<void()> syncCats,
                  QWidget* parent = nullptr);

    QComboBox* bouncePicker() const { return m_bounce; }
    QComboBox* markReadPicker() const { return m_markRead; }
    QComboBox* nagPicker() const { return m_everyTile; }
    QComboBox* catSizePicker() const { return m_catSize; }
    QCheckBox* whenWaitingSwitch() const { return m_whenWaiting; }
    QCheckBox* whenFinishedSwitch() const { return m_whenFinished; }
    CatClickPicker* commandClickPicker() const { return m_commandClick; }
    CatClickPicker* optionClickPicker() const { return m_optionClick; }

private:
    // Stores a choice, tells the program's views, and the cat herd when `syncCats`.
    // Stores a value, then has the herd read the settings again when `syncCats`.
    template <typename T>
    void store(const Setting<T>& setting, const std::type_identity_t<T>& value, bool syncCats);
    void refresh();

    SettingsWatch& m_settings;
    std::function<void()> m_syncCats;
    QComboBox* m_bounce;
    QComboBox* m_markRead;
    QComboBox* m_everyTile;
    QComboBox* m_catSize;
    QCheckBox* m_whenWaiting;
    QCheckBox* m_whenFinished;
    CatClickPicker* m_commandClick;
    CatClickPicker* m_optionClick;
};

} // namespace purrlot
