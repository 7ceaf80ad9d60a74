/*
 * Builds the Alerts page, where a change in a picker or switch is stored at once, with no separate
 * step to apply it. The controls are filled first, then loaded by refresh(), and only then
 * connected to the code that stores. Later changes reported by SettingsWatch run refresh() again,
 * which also reloads the two cat click pickers. Choices that affect the cats call the herd's
 * callback after the new value is stored.
 */
#include "app/settings/AlertSettings.h"

#include "app/settings/Note.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/KeyNames.h"
#include "core/base/Settings.h"
#include "core/board/BoardSettings.h"
#include "core/cats/CatSettings.h"
#include "core/cats/CatSize.h"
#include "core/model/PurrlotModel.h"
#include "core/settings/AlertChoices.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace purrlot {

namespace {

// Adds the items in the order of the table, so an item's index is also its index in `choices`. The
// handlers for bounce and mark-as-read rely on that; a separator or an extra item here would make
// them store the wrong value.
QComboBox* choicePicker(std::span<const AlertChoices::Choice> choices)
{
    auto* picker = new QComboBox;
    for (const AlertChoices::Choice& choice : choices)
        picker->addItem(QString::fromUtf8(choice.title), choice.value);
    return picker;
}

// Shows `index`, or no item at all for a value that none of the items holds.
void choose(QComboBox* picker, std::optional<int> index)
{
    SettingsForm::showIndex(picker, index.value_or(-1));
}

} // namespace

// Groups the actions as send home, the snoozes, then stop nagging, with separators between them.
// Separators take up indexes too: with three snoozes, send home is 0, the snoozes are 2 to 4 and
// stop nagging is 6. That is why the action is kept as item data and looked up from there, not
// worked out from the position.
CatClickPicker::CatClickPicker(CatClickModifier modifier, SettingsWatch& settings, QWidget* parent)
    : QComboBox(parent), m_modifier(modifier), m_settings(settings)
{
    addItem(CatClickActions::title(CatClickAction::sendHome), toString(CatClickAction::sendHome));
    insertSeparator(count());
    for (CatClickAction snooze : CatClickActions::snoozes)
        addItem(CatClickActions::title(snooze), toString(snooze));
    insertSeparator(count());
    addItem(CatClickActions::title(CatClickAction::stopNagging),
            toString(CatClickAction::stopNagging));
    setAccessibleName(label());
    // Loaded before the signal is connected, so showing the stored action is not taken for a
    // choice by the user.
    refresh();
    connect(this, &QComboBox::currentIndexChanged, this, &CatClickPicker::chosen);
}

QString CatClickPicker::label() const
{
    return KeyNames::forDesktop(CatClickModifiers::symbol(m_modifier)) +
           QStringLiteral("-click a cat");
}

// Finds the item by the action's stored name. findData() gives -1 when no item carries it, which
// is passed on as the index to show.
void CatClickPicker::refresh()
{
    SettingsForm::showIndex(
        this, findData(toString(CatClickModifiers::action(m_modifier, m_settings.settings()))));
}

void CatClickPicker::chosen(int index)
{
    const std::optional<CatClickAction> action =
        fromString<CatClickAction>(itemData(index).toString());
    // An index whose data names no action, such as -1 for no selection, leaves the stored action
    // alone.
    if (!action)
        return;
    // The herd reads the action when a cat is clicked: nothing else to tell.
    CatClickModifiers::set(m_modifier, *action, m_settings.settings());
}

// T is deduced from the setting alone, because type_identity_t keeps `value` out of the deduction;
// the value is then converted to the setting's type.
template <typename T>
void AlertSettings::store(const Setting<T>& setting, const std::type_identity_t<T>& value,
                          bool syncCats)
{
    // Stored before the callback runs, so that the herd finds the new value when it reads its
    // settings.
    m_settings.set(setting, value);
    if (syncCats && m_syncCats)
        m_syncCats();
}

AlertSettings::AlertSettings(SettingsWatch& settings, std::function<void()> syncCats,
                             QWidget* parent)
    : SettingsForm(parent), m_settings(settings), m_syncCats(std::move(syncCats)),
      m_bounce(choicePicker(AlertChoices::bounce)),
      m_markRead(choicePicker(AlertChoices::markRead)), m_everyTile(new QComboBox),
      m_catSize(new QComboBox), m_whenWaiting(new QCheckBox), m_whenFinished(new QCheckBox),
      m_commandClick(new CatClickPicker(CatClickModifier::command, settings)),
      m_optionClick(new CatClickPicker(CatClickModifier::option, settings))
{
    SettingsSection* tiles = addSection();
    tiles->addRow(QStringLiteral("Bounce when a session wants you"),
                  QStringLiteral("A tile stops bouncing as soon as you click it."), m_bounce);
    tiles->addRow(QStringLiteral("Mark a result as read after"),
                  QStringLiteral("The clock only runs while the board's in front of you and "
                                 "you're at the keyboard, so nothing gets marked read while "
                                 "you're away from your desk."),
                  m_markRead);

    auto* catsHeader = new QWidget;
    auto* catsHeaderLayout = new QVBoxLayout(catsHeader);
    catsHeaderLayout->setContentsMargins(0, 0, 0, 0);
    catsHeaderLayout->setSpacing(4);
    catsHeaderLayout->addWidget(header(QStringLiteral("Doz Ava")));
    catsHeaderLayout->addWidget(new Note(KeyNames::forDesktop(
        u"A tile that wants you hops off the board as a cat and sits by your pointer until you "
        u"click it. To give a tile its cat, right-click it and tick Doz Ava — or open a "
        u"session in the menu bar menu, and you'll find Doz Ava there.")));
    SettingsSection* cats = addSection(catsHeader);
    // The item data is the boolean that gets stored, so the wording can change without touching
    // the setting.
    m_everyTile->addItem(QStringLiteral("Only ones I've ticked"), false);
    m_everyTile->addItem(QStringLiteral("Every tile"), true);
    cats->addRow(QStringLiteral("Tiles that nag"), QString(), m_everyTile);
    for (CatSize size : CatSizes::allCases)
        m_catSize->addItem(CatSizes::title(size), toString(size));
    cats->addRow(QStringLiteral("Cat size"), QString(), m_catSize);

    SettingsSection* when = addSection(header(QStringLiteral("A cat comes out when…")));
    m_whenWaiting->setAccessibleName(QStringLiteral("A session needs you"));
    when->addRow(QStringLiteral("A session needs you"),
                 QStringLiteral("Red: stopped on a question or a permission prompt."),
                 m_whenWaiting);
    m_whenFinished->setAccessibleName(QStringLiteral("A session has finished"));
    when->addRow(QStringLiteral("A session has finished"),
                 QStringLiteral("Green: a result you haven't looked at yet."), m_whenFinished);

    SettingsSection* clicks = addSection(
        nullptr, new Note(KeyNames::forDesktop(u"A plain click on a cat opens its session. Hold "
                                               u"⌘ or ⌥ over a cat and the pointer shows what a "
                                               u"click will do.")));
    // The row takes its label from the picker itself, so the visible text and the accessible name
    // stay the same.
    clicks->addRow(m_commandClick->label(), QString(), m_commandClick);
    clicks->addRow(m_optionClick->label(), QString(), m_optionClick);

    // Loading comes before the connections below. Filling an empty combo box already selects its
    // first item, so handlers connected any earlier could store that item over the user's setting.
    refresh();

    connect(m_bounce, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected, which happens when the stored value is not
        // among the choices. It must not reach the table lookup; the same test guards the next two
        // handlers.
        if (index >= 0)
            store(BoardSettings::bounceCount, qint64(AlertChoices::bounce[index].value), false);
    });
    connect(m_markRead, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            store(PurrlotModel::markReadAfterMinutes, AlertChoices::markRead[index].value, false);
    });
    connect(m_everyTile, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            store(CatSettings::everyTile, m_everyTile->itemData(index).toBool(), true);
    });
    connect(m_catSize, &QComboBox::currentIndexChanged, this, [this](int index) {
        const std::optional<CatSize> size =
            fromString<CatSize>(m_catSize->itemData(index).toString());
        if (!size)
            return;
        // CatSizes writes the size itself, so this handler does not go through store() and has to
        // call the herd's callback on its own, again after saving.
        CatSizes::save(*size, m_settings.settings());
        if (m_syncCats)
            m_syncCats();
    });
    connect(m_whenWaiting, &QCheckBox::toggled, this,
            [this](bool on) { store(CatSettings::whenWaiting, on, true); });
    connect(m_whenFinished, &QCheckBox::toggled, this,
            [this](bool on) { store(CatSettings::whenFinished, on, true); });
    connect(&m_settings, &SettingsWatch::changed, this, &AlertSettings::refresh);
}

// Copies the stored settings into the controls. A number that is not in its table leaves the
// picker with no item selected, so the page does not show a choice that isn't in force.
void AlertSettings::refresh()
{
    const Settings& settings = m_settings.settings();
    choose(m_bounce, AlertChoices::indexOf(AlertChoices::bounce,
                                           double(settings.get(BoardSettings::bounceCount))));
    // The model's own reading: a number of minutes, five when missing or not a number.
    const QVariant minutes = settings.value(PurrlotModel::markReadKey);
    // The picker counts in minutes while the model's default is in seconds, hence the division by
    // 60.
    choose(m_markRead, AlertChoices::indexOf(AlertChoices::markRead,
                                             Settings::isNumber(minutes)
                                                 ? minutes.toDouble()
                                                 : PurrlotModel::defaultSeenAfter / 60));
    choose(m_everyTile, m_everyTile->findData(settings.get(CatSettings::everyTile)));
    choose(m_catSize, m_catSize->findData(toString(CatSizes::current(settings))));
    showChecked(m_whenWaiting, settings.get(CatSettings::whenWaiting));
    showChecked(m_whenFinished, settings.get(CatSettings::whenFinished));
    // The two click pickers do not listen for changes themselves, so they depend on this call to
    // stay up to date.
    m_commandClick->refresh();
    m_optionClick->refresh();
}

} // namespace purrlot
