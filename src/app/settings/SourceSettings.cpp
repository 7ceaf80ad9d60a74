/*
 * Shows a switch for each source and a picker for the window, with m_page between these controls
 * and the settings. build() makes the controls and connects them, so a user's change goes straight
 * to m_page. showValues() carries values the other way, once after building and again whenever the
 * watched settings change.
 */
#include "app/settings/SourceSettings.h"

#include "app/settings/Note.h"
#include "app/settings/SettingsForm.h"
#include "app/shell/SettingsWatch.h"
#include "core/base/KeyNames.h"
#include "core/model/PurrlotModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace purrlot {

namespace {

// The callback may outlive the model: QPointer turns null when the model is destroyed, and the
// call then does nothing.
std::function<void()> readAgainOf(PurrlotModel& model)
{
    QPointer<PurrlotModel> held(&model);
    return [held] {
        if (held)
            held->sourceSettingsChanged();
    };
}

} // namespace

SourceSettings::SourceSettings(SettingsWatch& watch, PurrlotModel& model, QWidget* parent)
    : SourceSettings(watch, SourcePage::switches(model.providers()), readAgainOf(model), parent)
{
}

SourceSettings::SourceSettings(SettingsWatch& watch, std::vector<SourceSwitch> sources,
                               std::function<void()> readAgain, QWidget* parent)
    : QWidget(parent), m_watch(watch),
      m_page(watch.settings(), std::move(sources), std::move(readAgain))
{
    // Has to run before showValues(), which uses the switches and the picker made here.
    build();
    showValues();
    connect(&m_watch, &SettingsWatch::changed, this, &SourceSettings::showValues);
}

void SourceSettings::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm;
    layout->addWidget(form);
    layout->addStretch(1);

    SettingsSection* sources =
        form->addSection(nullptr, new Note(KeyNames::forDesktop(SourcePage::note)));
    // The switches are stored in the order of m_page.sources(), because showValues() pairs the two
    // lists by position.
    for (const SourceSwitch& source : m_page.sources()) {
        auto* toggle = new QCheckBox;
        toggle->setObjectName(source.id);
        toggle->setAccessibleName(source.name);
        sources->addRow(source.name, QString(), toggle);
        // The id is copied into the handler, so it doesn't depend on the loop's reference.
        connect(toggle, &QCheckBox::toggled, this,
                [this, id = source.id](bool on) { m_page.setOn(id, on); });
        m_switches.push_back(toggle);
    }

    SettingsSection* window = form->addSection();
    m_window = new QComboBox;
    m_window->setObjectName(QStringLiteral("sourceWindow"));
    m_window->setAccessibleName(SourcePage::windowTitle);
    // Adding the choices in allCases order makes a picker index the same as a position in that
    // array, which both the handler below and showValues() count on.
    for (SourceWindow choice : SourceWindows::allCases)
        m_window->addItem(SourceWindows::label(choice), SourceWindows::rawValue(choice));
    window->addRow(SourcePage::windowTitle, SourcePage::windowSubtitle, m_window);
    connect(m_window, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The picker reports -1 when nothing is selected, and that must not be used as an array
        // position.
        if (index >= 0 && index < int(SourceWindows::allCases.size()))
            m_page.setWindow(SourceWindows::allCases[std::size_t(index)]);
    });
}

void SourceSettings::showValues()
{
    for (std::size_t i = 0; i < m_switches.size(); ++i)
        SettingsForm::showChecked(m_switches[i], m_page.isOn(m_page.sources()[i].id));
    const auto& windows = SourceWindows::allCases;
    // The distance from the start is the index to show: a match on the second choice gives 1.
    const auto at = std::find(windows.begin(), windows.end(), m_page.window());
    SettingsForm::showIndex(m_window, int(at - windows.begin()));
}

} // namespace purrlot
