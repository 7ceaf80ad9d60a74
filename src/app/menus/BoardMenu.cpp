/*
 * Builds the board's menu once, in the constructor, and on each aboutToShow refreshes its ticks,
 * enabled states and the notice about unsaved changes. The items for window mode, bounce and tile
 * size do not touch the window: they store a value through SettingsWatch, and the next opening
 * reads the result back to set the ticks. The static functions work out the new value from the
 * controller's present state, which lets the main menu call them without a BoardMenu.
 */
#include "app/menus/BoardMenu.h"

#include "app/board/PurrlotWindowController.h"
#include "app/menus/HiddenMenu.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/Settings.h"
#include "core/base/StoreFile.h"
#include "core/board/BoardGrid.h"
#include "core/board/BoardMenuRules.h"
#include "core/board/BoardSettings.h"
#include "core/model/PurrlotModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace purrlot {

// The menu gets no parent widget, so the destructor has to delete it, while m_hidden is a child of
// this object and goes with it.
BoardMenu::BoardMenu(PurrlotModel& model, PurrlotWindowController& controller,
                     SettingsWatch& settings, const Clock& clock, Hooks hooks, QObject* parent)
    : QObject(parent), m_model(model), m_controller(controller), m_settings(settings),
      m_hooks(std::move(hooks)), m_menu(new QMenu()),
      m_hidden(new HiddenMenu(model, settings, clock, this))
{
    QAction* find = m_menu->addAction(QStringLiteral("Find Session…"));
    find->setEnabled(bool(m_hooks.findSession));
    connect(find, &QAction::triggered, this, [this] {
        if (m_hooks.findSession)
            m_hooks.findSession();
    });
    m_menu->addSeparator();

    m_alwaysOnTop = m_menu->addAction(QStringLiteral("Always on Top"));
    m_alwaysOnTop->setCheckable(true);
    // Connected to triggered, not toggled: the setChecked calls in menuNeedsUpdate do not emit
    // triggered, so refreshing a tick never writes a setting.
    connect(m_alwaysOnTop, &QAction::triggered, this,
            [this] { toggleAlwaysOnTop(m_controller, m_settings); });
    m_singleRow = m_menu->addAction(QStringLiteral("Single Row"));
    m_singleRow->setCheckable(true);
    connect(m_singleRow, &QAction::triggered, this,
            [this] { toggleSingleRow(m_controller, m_settings); });
    m_unpin = m_menu->addAction(QStringLiteral("Unpin All"));
    connect(m_unpin, &QAction::triggered, this, [this] { m_model.unpinAll(); });
    // addMenu returns the submenu's own action and takes no ownership; the submenu stays with
    // m_hidden.
    m_unhide = m_menu->addMenu(m_hidden->menu());
    m_unhide->setText(QStringLiteral("Hidden"));

    QMenu* bounce = m_menu->addMenu(QStringLiteral("Bounce"));
    // Fills m_bounce by the index in bounceChoices, and menuNeedsUpdate walks both with that same
    // index, so the list must have exactly as many entries as the array, four. The same holds for
    // sizeChoices and m_sizes below.
    for (std::size_t i = 0; i < BoardMenuRules::bounceChoices.size(); ++i) {
        const BoardMenuRules::Choice choice = BoardMenuRules::bounceChoices[i];
        QAction* item = bounce->addAction(QString::fromUtf8(choice.title));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, tag = choice.tag] { setBounce(tag); });
        m_bounce[i] = item;
    }

    QMenu* size = m_menu->addMenu(QStringLiteral("Tile Size"));
    connect(size->addAction(QStringLiteral("Bigger")), &QAction::triggered, this,
            [this] { scaleBy(BoardMenuRules::sizeStep, m_controller, m_settings); });
    // Smaller uses the reciprocal of the step behind Bigger: a step of 1.25, say, would give a
    // factor of 0.8.
    connect(size->addAction(QStringLiteral("Smaller")), &QAction::triggered, this,
            [this] { scaleBy(1 / BoardMenuRules::sizeStep, m_controller, m_settings); });
    size->addSeparator();
    for (std::size_t i = 0; i < BoardMenuRules::sizeChoices.size(); ++i) {
        const BoardMenuRules::Choice choice = BoardMenuRules::sizeChoices[i];
        QAction* item = size->addAction(QString::fromUtf8(choice.title));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, tag = choice.tag] { setScale(tag); });
        m_sizes[i] = item;
    }

    m_menu->addSeparator();
    QAction* settingsItem = m_menu->addAction(QStringLiteral("Settings…"));
    settingsItem->setEnabled(bool(m_hooks.showSettings));
    connect(settingsItem, &QAction::triggered, this, [this] {
        if (m_hooks.showSettings)
            m_hooks.showSettings();
    });
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Quit")), &QAction::triggered, this, [this] {
        if (m_hooks.quit)
            m_hooks.quit();
        else
            QApplication::quit();
    });

    connect(m_menu, &QMenu::aboutToShow, this, &BoardMenu::menuNeedsUpdate);
}

BoardMenu::~BoardMenu()
{
    // Runs before QObject deletes m_hidden, so this menu is gone before the submenu it refers to.
    delete m_menu;
}

void BoardMenu::setShellMenus(const QList<QMenu*>& menus)
{
    // The separator doubles as the mark that the menus are in: only the first list with something
    // in it is taken, and an empty one leaves the way open for a later call.
    if (menus.isEmpty() || m_shellSeparator)
        return;
    m_shellSeparator = m_menu->addSeparator();
    for (QMenu* menu : menus)
        m_menu->addMenu(menu);
}

void BoardMenu::menuNeedsUpdate()
{
    // Said where the user looks, for as long as it holds: what they change is not kept.
    const std::optional<QString> unsaved = StoreFile::unsavedBecause();
    // The notice is inserted when a refusal starts and removed when it ends. While a refusal
    // lasts, neither branch runs and only the text is set again, as the reason may have changed.
    if (unsaved && !m_unsaved) {
        // Both actions go in before the same old first item, which puts the notice on top and the
        // separator under it.
        QAction* first = m_menu->actions().value(0);
        m_unsaved = new QAction(m_menu);
        m_unsaved->setEnabled(false);
        m_unsavedSeparator = new QAction(m_menu);
        m_unsavedSeparator->setSeparator(true);
        m_menu->insertAction(first, m_unsaved);
        m_menu->insertAction(first, m_unsavedSeparator);
    } else if (!unsaved && m_unsaved) {
        // Deleting an action also takes it out of the menu. The pointers must be null afterwards,
        // as they decide whether the next refusal builds a new notice.
        delete m_unsaved;
        delete m_unsavedSeparator;
        m_unsaved = m_unsavedSeparator = nullptr;
    }
    // From here on m_unsaved exists exactly when unsaved holds a value, so the dereference has
    // something to read.
    if (m_unsaved)
        m_unsaved->setText(QStringLiteral("Changes cannot be saved: ") + *unsaved);

    m_alwaysOnTop->setChecked(m_controller.alwaysOnTop());
    m_singleRow->setChecked(m_controller.singleRow());
    m_unpin->setEnabled(!m_model.pins().isEmpty());
    HiddenMenu::update(m_unhide, m_model);
    const qint64 bounceCount = m_settings.settings().get(BoardSettings::bounceCount);
    // The items are in no action group, so a click flips the clicked tick alone; the others are
    // put right here, at the next opening.
    for (std::size_t i = 0; i < m_bounce.size(); ++i)
        m_bounce[i]->setChecked(
            BoardMenuRules::bounceTicked(BoardMenuRules::bounceChoices[i].tag, bounceCount));
    for (std::size_t i = 0; i < m_sizes.size(); ++i)
        m_sizes[i]->setChecked(
            BoardMenuRules::sizeTicked(BoardMenuRules::sizeChoices[i].tag, m_controller.scale()));
}

void BoardMenu::toggleAlwaysOnTop(const PurrlotWindowController& controller,
                                  SettingsWatch& settings)
{
    settings.set(BoardSettings::alwaysOnTop, !controller.alwaysOnTop());
}

void BoardMenu::toggleSingleRow(const PurrlotWindowController& controller, SettingsWatch& settings)
{
    settings.set(BoardSettings::singleRow, !controller.singleRow());
}

void BoardMenu::scaleBy(double factor, const PurrlotWindowController& controller,
                        SettingsWatch& settings)
{
    settings.set(BoardSettings::scale, controller.scaledBy(factor));
}

void BoardMenu::nudgeColumns(qint64 step, const PurrlotWindowController& controller,
                             SettingsWatch& settings)
{
    // Both values come from one geometry worked out before the first write. The controller reacts
    // to stored values, so asking it again between the two writes could start from a half-applied
    // change.
    const BoardGeometry nudged = controller.nudgedBy(step);
    settings.set(BoardSettings::singleRow, nudged.singleRow());
    settings.set(BoardSettings::columns, nudged.preferredColumns());
}

void BoardMenu::setBounce(int tag)
{
    // Stored as qint64, the type menuNeedsUpdate reads the setting back as.
    m_settings.set(BoardSettings::bounceCount, qint64(tag));
}

void BoardMenu::setScale(int tag)
{
    // The fixed sizes do not pass through the controller's scaledBy, so the scale is clamped here
    // before it is stored.
    m_settings.set(BoardSettings::scale, BoardGrid::clampScale(BoardMenuRules::scaleOf(tag)));
}

} // namespace purrlot
