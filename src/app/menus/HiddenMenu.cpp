/*
 * Fills the Hidden submenu from the model each time it opens and brings back one group or
 * everything. rebuild keeps the listed groups in m_tiles and ties each tile row to its group's
 * index, which showOne uses to find the group again; the indexes therefore hold only until the
 * next rebuild. unhideAll may first ask, through m_ask when one is set and with a modal alert
 * otherwise.
 */
#include "app/menus/HiddenMenu.h"

#include "app/shell/SettingsWatch.h"
#include "core/base/Clock.h"
#include "core/base/Settings.h"
#include "core/model/PurrlotModel.h"
#include "core/session/SourceWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace purrlot {

HiddenMenu::HiddenMenu(PurrlotModel& model, SettingsWatch& settings, const Clock& clock,
                       QObject* parent)
    : QObject(parent), m_model(model), m_settings(settings), m_clock(clock),
      m_menu(new QMenu(QStringLiteral("Hidden")))
{
    // A QMenu shows no tooltips unless told to; without this the ones rebuild sets would never
    // appear.
    m_menu->setToolTipsVisible(true);
    connect(m_menu, &QMenu::aboutToShow, this, &HiddenMenu::rebuild);
}

HiddenMenu::~HiddenMenu()
{
    // The menus that show this submenu do not own it, and it has no parent, so it is deleted here.
    delete m_menu;
}

void HiddenMenu::update(QAction* item, const PurrlotModel& model)
{
    if (!item)
        return;
    // Counts the model's hidden entries, not the tiles that rebuild lists, so the item can be
    // enabled while no tile is listed.
    const qsizetype count = model.hidden().count();
    item->setText(HiddenMenuRules::ownerTitle(count));
    item->setEnabled(count > 0);
}

QString HiddenMenu::detail(const std::vector<Session>& group) const
{
    if (group.empty())
        return QString();
    // The first session's provider stands for the whole group. If no provider in the model has
    // that ID, the ID itself is shown.
    QString source = group.front().providerID;
    for (const auto& provider : m_model.providers()) {
        if (provider->id() == group.front().providerID) {
            source = provider->name();
            break;
        }
    }
    return HiddenMenuRules::detail(group, source, m_model.hidden(), m_clock.now());
}

void HiddenMenu::rebuild()
{
    // Clearing deletes the old rows along with their connections, so no old tag can be used on the
    // new list.
    m_menu->clear();
    m_tiles = m_model.hiddenTiles();
    // A row's tag is its group's place in the list: an empty group must not shift the others.
    std::erase_if(m_tiles, [](const std::vector<Session>& group) { return group.empty(); });
    // Built in the order of m_tiles, so that an index means the same group in both. With groups A,
    // empty and B, the empty one is already gone and B is 1 in each. The removal also gives
    // front() a session to return.
    std::vector<HiddenMenuRules::Group> groups;
    for (const std::vector<Session>& group : m_tiles)
        groups.push_back({m_model.displayName(group.front()), detail(group)});
    using Row = HiddenMenuRules::Row;
    for (const Row& row :
         HiddenMenuRules::rows(groups, m_model.dormantHiddenCount(), m_model.hidden().count())) {
        if (row.kind == Row::Kind::separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(row.text);
        action->setEnabled(row.enabled);
        action->setToolTip(row.tooltip);
        if (row.kind == Row::Kind::tile)
            connect(action, &QAction::triggered, this, [this, tag = row.tag] { showOne(tag); });
        else if (row.kind == Row::Kind::unhideAll)
            connect(action, &QAction::triggered, this, &HiddenMenu::unhideAll);
    }
}

void HiddenMenu::showOne(int tag)
{
    if (tag < 0 || std::size_t(tag) >= m_tiles.size())
        return;
    // Passes on the group as it was at the last rebuild, even if the model has changed since.
    m_model.show(m_tiles[std::size_t(tag)]);
}

void HiddenMenu::unhideAll()
{
    const qsizetype count = m_model.hidden().count();
    const int dormant = m_model.dormantHiddenCount();
    Settings& settings = m_settings.settings();
    if (!HiddenMenuRules::asks(dormant, settings.get(HiddenMenuRules::skipUnhideAllNotice))) {
        m_model.showEverything();
        return;
    }
    const HiddenMenuRules::Notice notice =
        HiddenMenuRules::notice(count, dormant, SourceWindows::current(settings));
    const Answer answer = m_ask ? m_ask(notice) : askWithAlert(notice);
    // Cancelling returns before the tick box is looked at, so "Don't ask again" is stored only
    // together with a yes.
    if (!answer.unhide)
        return;
    if (answer.dontAskAgain)
        m_settings.set(HiddenMenuRules::skipUnhideAllNotice, true);
    m_model.showEverything();
}

HiddenMenu::Answer HiddenMenu::askWithAlert(const HiddenMenuRules::Notice& notice) const
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Information);
    alert.setWindowTitle(QApplication::applicationName());
    // Plain text keeps a message that contains angle brackets from being read as markup.
    alert.setTextFormat(Qt::PlainText);
    alert.setText(notice.message);
    alert.setInformativeText(notice.informative);
    QPushButton* unhide = alert.addButton(QStringLiteral("Unhide All"), QMessageBox::AcceptRole);
    alert.addButton(QMessageBox::Cancel);
    alert.setDefaultButton(unhide);
    auto* box = new QCheckBox(QStringLiteral("Don't ask again"));
    // The alert takes ownership of the box, so there is nothing to delete here.
    alert.setCheckBox(box);
    // The board window never takes the focus on its own: bring the alert to the user (the shell
    // makes it the board's, so it stands above the board).
    alert.show();
    alert.raise();
    alert.activateWindow();
    alert.exec();
    // Closing the alert by Escape or Cancel counts as no. The box is read before the alert, a
    // local, is destroyed and takes it along.
    return {alert.clickedButton() == unhide, box->isChecked()};
}

} // namespace purrlot
