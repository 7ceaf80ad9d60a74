#pragma once

// A real search model over fakes, as the model's own tests build it, for the panel's widgets:
// the index publishes what the test gives it, searches run when the test says, and what the
// model does to the world is written into `events`.
#include "core/base/Settings.h"
#include "core/search/SearchModel.h"
#include "core/system/Announcer.h"
#include "core/system/Clipboard.h"
#include "core/system/FolderReveal.h"
#include "support/FakeQueue.h"
#include "support/FakeServices.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <vector>

namespace purrlot::test {

struct SearchModelRig {
    struct Quiet final : Announcer {
        void announce(const QString&) override {}
    };
    struct Pasteboard final : Clipboard {
        QString text;
        void setText(const QString& t, bool) override { text = t; }
    };
    struct NoReveal final : FolderReveal {
        void reveal(const QString&) override {}
    };

    TempHome home;
    Settings settings{home.path() + QStringLiteral("/settings.json")};
    FakeTime time;
    FakeQueue searches{time};
    Quiet announcer;
    Pasteboard clipboard;
    NoReveal reveal;
    QSet<QString> enabled{QStringLiteral("claude-code")};
    T3Code::Reach t3 = T3Code::Reach::threads;
    QStringList events;
    SearchIndexPublish publish;
    std::unique_ptr<SearchModel> model;

    SearchModel::Collaborators collaborators()
    {
        return {
            .settings = &settings,
            .clock = &time,
            .scheduler = &time,
            .searches = &searches,
            .announcer = &announcer,
            .clipboard = &clipboard,
            .reveal = &reveal,
            .snapshot =
                [this](Date now) {
                    SearchSnapshot s;
                    s.enabled = enabled;
                    s.takenAt = now;
                    return s;
                },
            .openIndex = [this](SearchSnapshot, Date, SearchIndexPublish p) { publish = p; },
            .refreshIndex = [this](SearchSnapshot, SearchIndexPublish p) { publish = p; },
            .closeIndex = [] {},
            .terminal = [] { return SessionActions::Terminal::terminal; },
            .claudeAppIsHere = [] { return true; },
            .t3Code = [this] { return t3; },
            .open = [this](const Session& s) { events << QStringLiteral("open ") + s.id; },
            .reopenInClaude = [](const Session&, const QString&) { return true; },
            .check =
                [this](const SearchEntry& e, SearchPrimaryAction::Answer) {
                    events << QStringLiteral("check ") + e.session->id;
                },
            .resume = [](const SearchEntry&, SessionActions::Terminal) {},
            .openEndedInEditor = [](const QString&, const QString&,
                                    const QString&) { return false; },
            .beep = [this] { events << QStringLiteral("beep"); },
            .log = [](const QString&) {},
            .zone = QTimeZone::utc(),
            .locale = QLocale(QLocale::English, QLocale::UnitedStates),
        };
    }

    SearchModelRig()
    {
        model = std::make_unique<SearchModel>(collaborators());
        model->setClose([this](std::function<void()> then) {
            events << QStringLiteral("close");
            if (then)
                then();
        });
    }

    // A past Claude Code session, the n-th: the higher, the more recently active.
    static SearchEntry past(int n)
    {
        SearchEntry::Given e;
        e.session.edit().providerID = QStringLiteral("claude-code");
        e.session.edit().id = QStringLiteral("%1-1111-4222-8333-944455556666").arg(n, 8, 10, QChar(u'0'));
        e.folder = QStringLiteral("/w/web-app");
        e.folderExists = true;
        e.lastActive = Date{699'000'000.0 + n};
        e.realTitle = QStringLiteral("fix the parser");
        return SearchEntry::make(std::move(e));
    }

    // An open panel over `count` past sessions, with its searches done.
    void openOver(int count)
    {
        model->opened();
        std::vector<SearchEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(past(i));
        publish(
            SearchIndexUpdate{std::make_shared<const SearchEntries>(std::move(entries)), false});
        settle();
    }

    // Delivers what the index and the searches have handed back to the main thread.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        while (searches.size() > 0) {
            searches.runNext();
            QCoreApplication::sendPostedEvents();
        }
    }

    // The row of the selection, -1 without one.
    int selectedRow() const
    {
        const std::vector<SearchEntry>& rows = model->results().rows;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (model->position().selection == rows[i].id)
                return int(i);
        return -1;
    }
};

} // namespace purrlot::test
