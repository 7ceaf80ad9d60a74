#pragma once

#include "core/search/SessionActions.h"
#include "core/base/Clock.h"
#include "core/base/Date.h"
#include "core/claudecode/T3Code.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchIncludeHidden.h"
#include "core/search/SearchIndexUpdate.h"
#include "core/search/SearchListPosition.h"
#include "core/search/SearchPrimaryAction.h"
#include "core/search/SearchQuery.h"
#include "core/search/SearchRefusal.h"
#include "core/search/SearchResults.h"
#include "core/search/SearchRunOrder.h"
#include "core/search/SearchScrollTarget.h"
#include "core/search/SearchSnapshot.h"
#include "core/search/SearchSourceFilter.h"
#include "core/search/SearchTimeRange.h"

#include <QLocale>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace purrlot {

class Announcer;
class BackgroundQueue;
class Clipboard;
class FolderReveal;
class Settings;
class SessionIndex;

// The state behind the search panel: the query and its filters, the index's entries, the
// results on show with their selection, the reading hint, the refusal and the "Copied" flag.
// The panel's controller says when the panel opens and closes; while it is open the model
// feeds the session index with the board every few seconds and searches whenever the query,
// a filter or the index changes. Main thread only; signals tell the views what changed.
class SearchModel : public QObject {
    Q_OBJECT

public:
    // Everything the model asks of the rest of the program; each must be set unless noted.
    struct Collaborators {
        Settings* settings = nullptr;
        const Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        // Where searches run, off the main thread.
        BackgroundQueue* searches = nullptr;
        // Speaks the result count and the row reached by a key.
        Announcer* announcer = nullptr;
        // Where the resume command is copied, and what shows a session's folder.
        Clipboard* clipboard = nullptr;
        FolderReveal* reveal = nullptr;

        // The board and every source's history as they are now.
        std::function<SearchSnapshot(Date now)> snapshot;
        // The session index, fed while the panel is open; its updates may come on any thread.
        std::function<void(SearchSnapshot snapshot, Date now, SearchIndexPublish publish)>
            openIndex;
        std::function<void(SearchSnapshot snapshot, SearchIndexPublish publish)> refreshIndex;
        std::function<void()> closeIndex;
        // Optional: the panel has stayed closed `letGoAfter` seconds and its entries are gone.
        std::function<void()> letGoOfIndexEntries;

        // Probed each time the panel opens.
        std::function<SessionActions::Terminal()> terminal;
        std::function<bool()> claudeAppIsHere;
        std::function<T3Code::Reach()> t3Code;

        // What the primary action does to the world.
        std::function<void(const Session& session)> open;
        std::function<bool(const Session& session, const QString& localID)> reopenInClaude;
        std::function<void(const SearchEntry& entry, SearchPrimaryAction::Answer answer)> check;
        std::function<void(const SearchEntry& entry, SessionActions::Terminal terminal)> resume;
        // Reopens an ended session in the editor of that link scheme; false when it could not.
        std::function<bool(const QString& folder, const QString& sessionID, const QString& scheme)>
            openEndedInEditor;
        std::function<void()> beep;
        std::function<void(const QString& line)> log;

        // Optional: the zone that cuts results into days, and the locale of the spoken count;
        // the system's by default.
        std::optional<QTimeZone> zone;
        std::optional<QLocale> locale;
    };

    // The index's three operations over one SessionIndex, which the model then shares.
    static void feed(Collaborators& collaborators, std::shared_ptr<SessionIndex> index);

    // The query text survives a closing for less than this many seconds.
    static constexpr double keepsTextFor = 60;
    // After the panel has stayed closed this many seconds, the entries and results it showed
    // are let go, so that their memory goes back to the system; the next opening shows what
    // the index publishes first, as the first opening does.
    static constexpr double letGoAfter = 30;
    // Seconds between two snapshots of the board while the panel is open.
    static constexpr double snapshotEvery = 5;
    // A read of the transcripts shorter than this many seconds never shows the reading hint.
    static constexpr double readingHintAfter = 0.25;
    // The result count is spoken once the results have stayed the same this many seconds.
    static constexpr double announceCountAfter = 1.0;
    // How long the footer says "Copied".
    static constexpr double copiedFor = 1.5;

    explicit SearchModel(Collaborators collaborators, QObject* parent = nullptr);
    ~SearchModel() override;

    // The panel has been shown (not merely brought forward).
    void opened();
    // The panel starts closing.
    void closed();

    // How the panel closes before an action on another application; the default runs the
    // continuation at once. The controller replaces it with its own.
    using Close = std::function<void(std::function<void()> then)>;
    void setClose(Close close) { m_close = std::move(close); }

    const QString& text() const { return m_text; }
    SearchSourceFilter source() const { return m_source; }
    SearchTimeRange time() const { return m_time; }
    bool includeHidden() const { return m_includeHidden; }
    const SearchResults& results() const { return m_results; }
    const SearchQuery& query() const { return m_query; }
    const SearchEntries& entries() const { return *m_entries; }
    const SearchListPosition& position() const { return m_position; }
    const std::optional<SearchScrollTarget>& scrollTarget() const { return m_scrollTarget; }
    bool isReading() const { return m_isReading; }
    bool showsReading() const { return m_showsReading; }
    bool hasLoaded() const { return m_hasLoaded; }
    const QSet<QString>& enabled() const { return m_enabled; }
    SessionActions::Terminal terminal() const { return m_terminal; }
    bool claudeAppIsHere() const { return m_claudeAppIsHere; }
    T3Code::Reach t3Code() const { return m_t3Code; }
    const std::optional<SearchRefusal>& refusal() const { return m_refusal; }
    bool copied() const { return m_copied; }
    int focusRequest() const { return m_focusRequest; }
    // Asks the query field to take the focus once more (the clear button, Ctrl+F).
    void requestFocus();
    // The pointer's last reported place on the screen, none before the first report: the
    // list moves the selection only when the pointer really moved.
    std::optional<QPoint> lastPointer;
    bool isOpen() const { return m_isOpen; }

    // The query field and the filter buttons; a filter is remembered at once.
    void setText(const QString& text);
    void setSource(SearchSourceFilter source);
    void setTime(SearchTimeRange time);
    void setIncludeHidden(bool on);

    // The selected row, if it is among the results.
    const SearchEntry* selected() const;

    // The pointer or a click chose this row.
    void pick(const QString& id);
    // Home, End and the keys that step: select the row at this index and bring it into view.
    void moveTo(int index);
    // The arrow keys (-1, +1) and the page keys (-8, +8); never wraps around.
    void move(int step);
    // Escape: clears the text, or closes the panel when there is none.
    void cancel();
    void toggleHidden();
    // What the primary action will do with the selected row, as far as the probes still hold.
    std::optional<SearchRoute> route() const;
    // The footer's button for it.
    std::optional<QString> primaryLabel() const;
    // Whether the source menu offers the T3 Code filter.
    bool offersT3Code() const;
    // Shows the selected session's folder in the file manager, after the panel has closed.
    void showInFinder();
    // Copies the command that resumes the selected session in a terminal.
    void copyCommand();
    // Return, a click on a row and the footer's button.
    SearchPrimaryAction& primary() { return *m_primary; }
    // The alert sound, for a key or a menu choice that cannot act.
    void beep() const { m_c.beep(); }
    // The primary action on the selected row, or a beep when no row is selected.
    void performPrimary();

Q_SIGNALS:
    void textChanged();
    void filtersChanged();
    void resultsChanged();
    void entriesChanged();
    void positionChanged();
    void scrollTargetChanged();
    void readingChanged();
    void enabledChanged();
    void probesChanged();
    void refusalChanged();
    void copiedChanged();
    void focusRequested();

private:
    // One search: what it answers, over which entries, and whether its answer still counts.
    struct SearchTask {
        int number = 0;
        int opening = 0;
        SearchQuery query;
        std::shared_ptr<const SearchEntries> entries;
        std::stop_source stop;
    };

    SearchQuery currentQuery() const;
    // The query or a filter changed.
    void edited();
    void run(bool fromKeystroke);
    void compute(const std::shared_ptr<SearchTask>& task);
    void finished(const SearchTask& task, const SearchResults& results);
    void publish(const SearchResults& results, const SearchQuery& query);
    void scrollTo(const QString& id);
    void announceCountSoon();
    void setCopied(bool copied);

    SearchIndexPublish publisher();
    void refreshSnapshot();
    void apply(const SearchIndexUpdate& update);
    void letGo();
    void setRefusal(std::optional<SearchRefusal> refusal);
    void setReading(bool isReading, bool showsReading);
    SearchPrimaryAction::Effects effects();

    Collaborators m_c;

    QString m_text;
    SearchSourceFilter m_source = SearchSourceFilter::all;
    SearchTimeRange m_time = SearchTimeRange::any;
    bool m_includeHidden = false;
    SearchResults m_results;
    SearchQuery m_query{QString(), SearchSourceFilter::all, SearchTimeRange::any, false};
    std::shared_ptr<const SearchEntries> m_entries = std::make_shared<const SearchEntries>();
    SearchListPosition m_position;
    std::optional<SearchScrollTarget> m_scrollTarget;
    bool m_isReading = false;
    bool m_showsReading = false;
    bool m_hasLoaded = false;
    QSet<QString> m_enabled;
    SessionActions::Terminal m_terminal = SessionActions::Terminal::terminal;
    bool m_claudeAppIsHere = true;
    T3Code::Reach m_t3Code = T3Code::Reach::threads;
    std::optional<SearchRefusal> m_refusal;
    bool m_copied = false;
    int m_focusRequest = 0;

    bool m_isOpen = false;
    // Raised by every opening and closing: an index update of an earlier opening is ignored.
    int m_opening = 0;
    std::unique_ptr<ScheduledTask> m_snapshotTimer;
    std::unique_ptr<ScheduledTask> m_readingHint;
    std::unique_ptr<ScheduledTask> m_letGo;
    bool m_selectFirstWhenDone = true;
    std::optional<Date> m_closedAt;
    QString m_closedText;
    Close m_close;
    SearchRunOrder m_order;
    QTimeZone m_zone;
    QLocale m_locale;
    // The newest search, and the newest edit's search while it waits. The wait stays on the
    // main thread, where its timer lives; a search may end on a worker thread.
    std::shared_ptr<SearchTask> m_queryTask;
    std::shared_ptr<SearchTask> m_waiting;
    std::unique_ptr<ScheduledTask> m_wait;
    std::unique_ptr<ScheduledTask> m_countAnnouncement;
    std::unique_ptr<ScheduledTask> m_copiedReset;
    std::optional<qsizetype> m_announcedCount;
    std::unique_ptr<SearchPrimaryAction> m_primary;
};

} // namespace purrlot
