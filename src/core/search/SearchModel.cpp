/*
 * Drives one search panel from opening to closing: it takes a snapshot of the board, hands it to
 * the index, searches the published entries on a background queue and shows the answer. Opening,
 * edits and index updates lead through run, compute and finished to publish, which replaces the
 * rows, then the selection and the scroll target. Work from other threads comes back through
 * queued calls on the application object, so the model's state is touched on the main thread
 * alone. Each opening and closing raises m_opening, and work stamped with an older number is
 * dropped on arrival.
 */
#include "core/search/SearchModel.h"

#include "core/base/BackgroundQueue.h"
#include "core/base/RelativeTime.h"
#include "core/search/SearchCopy.h"
#include "core/search/SessionIndex.h"
#include "core/system/Announcer.h"
#include "core/system/Clipboard.h"
#include "core/system/FolderReveal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>

namespace purrlot {

// Each closure holds its own shared pointer, so the index lives at least as long as the
// collaborators that call it.
void SearchModel::feed(Collaborators& collaborators, std::shared_ptr<SessionIndex> index)
{
    collaborators.openIndex = [index](SearchSnapshot snapshot, Date now,
                                      SearchIndexPublish publish) {
        index->open(std::move(snapshot), now, std::move(publish));
    };
    collaborators.refreshIndex = [index](SearchSnapshot snapshot, SearchIndexPublish publish) {
        index->refresh(std::move(snapshot), std::move(publish));
    };
    collaborators.closeIndex = [index] { index->close(); };
    collaborators.letGoOfIndexEntries = [index] { index->letGoOfEntries(); };
}

SearchModel::SearchModel(Collaborators collaborators, QObject* parent)
    : QObject(parent), m_c(std::move(collaborators)),
      m_zone(m_c.zone.value_or(QTimeZone::systemTimeZone())),
      m_locale(m_c.locale.value_or(QLocale()))
{
    // The saved filters go straight into the fields: the setters would save them again, emit
    // signals and start a search.
    m_source = SearchSourceFilters::saved(*m_c.settings);
    m_time = SearchTimeRanges::saved(*m_c.settings);
    m_includeHidden = SearchIncludeHidden::isOn(*m_c.settings);
    m_close = [](std::function<void()> then) {
        if (then)
            then();
    };
    // Comes after m_c is filled, because the effects call through it and the action takes the
    // clock from it.
    m_primary = std::make_unique<SearchPrimaryAction>(effects(), *m_c.clock);
}

SearchModel::~SearchModel() = default;

SearchPrimaryAction::Effects SearchModel::effects()
{
    // The model owns the action, so its effects may use the model as long as they run.
    return {
        .close = [this](std::function<void()> then) { m_close(std::move(then)); },
        .open = [this](const Session& session) { m_c.open(session); },
        .reopenInClaude =
            [this](const SearchEntry& entry, const QString& localID) {
                return m_c.reopenInClaude(entry.session, localID);
            },
        .resume =
            [this](const SearchEntry& entry, SearchRoute route) {
                // The editor is tried last in this condition, so only for a VS Code route with a
                // folder. When it answers false, the session falls through to the terminal below.
                if (route == SearchRoute::openInVSCode && entry.folder() &&
                    m_c.openEndedInEditor(*entry.folder(), entry.session->id,
                                          QStringLiteral("vscode"))) {
                    m_c.log(QStringLiteral("search: reopen (vscode)"));
                    return;
                }
                m_c.resume(entry, m_terminal);
            },
        .check =
            [this](const SearchEntry& entry, SearchPrimaryAction::Answer answer) {
                m_c.check(entry, std::move(answer));
            },
        .claudeAppIsHere = [this] { return m_claudeAppIsHere; },
        .t3Code = [this] { return m_t3Code; },
        .refuse =
            [this](SearchRefusal refusal) {
                m_c.beep();
                setRefusal(refusal);
            },
        .beep = [this] { m_c.beep(); },
        .log = [this](const QString& line) { m_c.log(line); },
    };
}

// The pointer leads into m_results.rows and dangles once publish or letGo replaces the results.
// Callers that emit signals or close the panel copy what they need first.
const SearchEntry* SearchModel::selected() const
{
    if (!m_position.selection)
        return nullptr;
    for (const SearchEntry& row : m_results.rows) {
        if (row.id == *m_position.selection)
            return &row;
    }
    return nullptr;
}

void SearchModel::opened()
{
    // The flag and the new number come before the setters below: these may start searches, which
    // are stamped with m_opening and dropped by finished when the panel is not open.
    m_isOpen = true;
    ++m_opening;
    // A reopening within letGoAfter seconds keeps the old entries and rows, which stay on show
    // until the index publishes.
    m_letGo.reset();
    setRefusal(std::nullopt);
    setCopied(false);

    const SessionActions::Terminal terminal = m_c.terminal();
    const bool claudeAppIsHere = m_c.claudeAppIsHere();
    const T3Code::Reach t3Code = m_c.t3Code();
    if (terminal != m_terminal || claudeAppIsHere != m_claudeAppIsHere || t3Code != m_t3Code) {
        m_terminal = terminal;
        m_claudeAppIsHere = claudeAppIsHere;
        m_t3Code = t3Code;
        Q_EMIT probesChanged();
    }

    // Another window of the program may have changed a filter since the last opening.
    setSource(SearchSourceFilters::saved(*m_c.settings));
    setTime(SearchTimeRanges::saved(*m_c.settings));
    setIncludeHidden(SearchIncludeHidden::isOn(*m_c.settings));

    const Date now = m_c.clock->now();
    // The limit is exclusive: text from 59 seconds ago is kept, from exactly 60 seconds ago it is
    // cleared.
    const bool keepsText = m_closedAt && now - *m_closedAt < keepsTextFor;
    setText(keepsText ? m_closedText : QString());

    requestFocus();
    // Set here as well as in edited, since none of the setters above runs edited when its value is
    // unchanged.
    m_selectFirstWhenDone = true;

    SearchSnapshot snapshot = m_c.snapshot(now);
    if (snapshot.enabled != m_enabled) {
        m_enabled = snapshot.enabled;
        Q_EMIT enabledChanged();
    }

    m_hasLoaded = false;
    // Reading starts without its hint; the timer below shows it only if the index is still reading
    // when readingHintAfter has passed.
    setReading(true, false);
    QPointer<SearchModel> self = this;
    m_readingHint = m_c.scheduler->after(readingHintAfter, [self] {
        if (self && self->m_isReading)
            self->setReading(true, true);
    });

    m_c.openIndex(std::move(snapshot), now, publisher());

    m_snapshotTimer = m_c.scheduler->every(snapshotEvery, [self] {
        if (self)
            self->refreshSnapshot();
    });
}

void SearchModel::closed()
{
    // A second call must not overwrite the closing time and text, nor start the letGo wait again.
    if (!m_isOpen)
        return;
    m_isOpen = false;
    // Updates and answers already queued for this opening now carry an old number, so apply and
    // finished never see them as current.
    ++m_opening;
    m_primary->cancel();
    m_closedAt = m_c.clock->now();
    m_closedText = m_text;
    m_c.closeIndex();
    m_snapshotTimer.reset();
    // The worker holds its own share of the task, so dropping the pointer alone would not end the
    // search; the stop request reaches it through its token.
    if (m_queryTask)
        m_queryTask->stop.request_stop();
    m_queryTask.reset();
    m_wait.reset();
    m_waiting.reset();
    m_readingHint.reset();
    m_countAnnouncement.reset();
    setReading(false, false);
    QPointer<SearchModel> self = this;
    m_letGo = m_c.scheduler->after(letGoAfter, [self] {
        if (self && !self->m_isOpen)
            self->letGo();
    });
}

void SearchModel::letGo()
{
    // A fresh empty list replaces the old one, which a running search may still share. m_entries
    // is never null, as run and entries() dereference it unchecked.
    m_entries = std::make_shared<const SearchEntries>();
    m_results = SearchResults();
    Q_EMIT entriesChanged();
    Q_EMIT resultsChanged();
    if (m_c.letGoOfIndexEntries)
        m_c.letGoOfIndexEntries();
}

SearchIndexPublish SearchModel::publisher()
{
    // The index publishes on its own thread; the update is applied on the model's, and only
    // while the opening it belongs to lasts.
    QPointer<SearchModel> self = this;
    // Copied now, compared on arrival: an update stamped 3 is ignored once closing has raised
    // m_opening to 4.
    const int opening = m_opening;
    return [self, opening](const SearchIndexUpdate& update) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, opening, update] {
                if (self && self->m_opening == opening)
                    self->apply(update);
            },
            Qt::QueuedConnection);
    };
}

void SearchModel::refreshSnapshot()
{
    if (!m_isOpen)
        return;
    SearchSnapshot snapshot = m_c.snapshot(m_c.clock->now());
    // The enabled set may change while the panel is open, so it is compared at each refresh and
    // signalled only when it differs.
    if (snapshot.enabled != m_enabled) {
        m_enabled = snapshot.enabled;
        Q_EMIT enabledChanged();
    }
    m_c.refreshIndex(std::move(snapshot), publisher());
}

void SearchModel::apply(const SearchIndexUpdate& update)
{
    if (!m_isOpen)
        return;
    m_entries = update.entries;
    // True from the first update on, even if the index is still reading and more entries will
    // follow.
    m_hasLoaded = true;
    Q_EMIT entriesChanged();
    // The end of reading also drops a hint that has not shown yet; otherwise a hint already on
    // show stays until reading ends.
    if (m_isReading && !update.isReading) {
        m_readingHint.reset();
        setReading(false, false);
    } else {
        setReading(update.isReading, m_showsReading);
    }
    // Not a keystroke, so it starts without a pause and leaves m_selectFirstWhenDone alone: new
    // entries do not by themselves ask for the first row.
    run(false);
}

SearchQuery SearchModel::currentQuery() const
{
    return SearchQuery(m_text, m_source, m_time, m_includeHidden);
}

void SearchModel::edited()
{
    m_selectFirstWhenDone = true;
    setRefusal(std::nullopt);
    run(true);
}

void SearchModel::run(bool fromKeystroke)
{
    // The task takes the query and a share of the entries as they are now, so later edits and
    // index updates cannot change a search under way.
    auto task = std::make_shared<SearchTask>();
    task->number = m_order.start(fromKeystroke);
    task->opening = m_opening;
    task->query = currentQuery();
    task->entries = m_entries;
    // The search this replaces is not stopped here; if it still answers, m_order decides in
    // finished whether the answer is shown.
    m_queryTask = task;
    if (SearchRunOrder::waits(fromKeystroke, m_entries->size())) {
        // Only the newest edit's wait matters: an older one would end at the same test.
        QPointer<SearchModel> self = this;
        // The timer does not own the task: once closed has dropped m_queryTask and m_waiting, the
        // lock fails and nothing is computed.
        std::weak_ptr<SearchTask> waiting = task;
        m_wait = m_c.scheduler->after(SearchRunOrder::pause, [self, waiting] {
            std::shared_ptr<SearchTask> task = waiting.lock();
            if (self && task && self->m_order.isNewestKeystroke(task->number))
                self->compute(task);
        });
        // Keeps the waiting task alive when an index update starts another search meanwhile and
        // takes its place in m_queryTask.
        m_waiting = task;
        return;
    }
    compute(task);
}

// Everything the worker needs is copied out here on the main thread; the worker itself never
// touches the model. The clock is used by pointer and must outlive the search.
void SearchModel::compute(const std::shared_ptr<SearchTask>& task)
{
    QPointer<SearchModel> self = this;
    const Clock* clock = m_c.clock;
    const QTimeZone zone = m_zone;
    const std::stop_token stop = task->stop.get_token();
    m_c.searches->after(0, [self, task, clock, zone, stop] {
        std::optional<SearchResults> results = SearchResults::run(
            task->query, *task->entries, clock->now(), zone, SearchResults::cap, stop);
        // No value means there is no answer to show, so nothing is posted back.
        if (!results)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, task, results = std::move(*results)] {
                if (self)
                    self->finished(*task, results);
            },
            Qt::QueuedConnection);
    });
}

void SearchModel::finished(const SearchTask& task, const SearchResults& results)
{
    // Checked again here because the panel may have closed, or closed and reopened, after the
    // worker posted its answer.
    if (task.stop.stop_requested() || !m_isOpen || task.opening != m_opening)
        return;
    // If "a" is answered after the text has become "ab", the second argument is false, and m_order
    // weighs that with the task's number.
    if (m_order.finish(task.number, task.query == currentQuery()))
        publish(results, task.query);
}

void SearchModel::publish(const SearchResults& results, const SearchQuery& query)
{
    m_results = results;
    // The query these rows answer, which can lag behind the text and filters while a newer search
    // runs.
    m_query = query;
    Q_EMIT resultsChanged();

    const std::optional<QString> before = m_position.selection;
    // Worked out on a copy, so that positionChanged is emitted only when the position really
    // differs.
    SearchListPosition position = m_position;
    QStringList rows;
    rows.reserve(qsizetype(results.rows.size()));
    for (const SearchEntry& row : results.rows)
        rows << row.id;
    const std::optional<QString> target = position.publish(rows, m_selectFirstWhenDone);
    if (position != m_position) {
        m_position = position;
        Q_EMIT positionChanged();
    }
    // A refusal concerns the row that was selected, so it goes when the selection moves to
    // another.
    if (m_position.selection != before)
        setRefusal(std::nullopt);
    if (target)
        scrollTo(*target);
    // Cleared only once results are shown: when an edit's answer is dropped, the next one
    // published still selects the first row.
    m_selectFirstWhenDone = false;
    announceCountSoon();
}

void SearchModel::announceCountSoon()
{
    const qsizetype total = m_results.total;
    if (m_announcedCount == total) {
        // Back at the count last spoken: a count still waiting from the last second is out of
        // date, and nothing new needs saying.
        m_countAnnouncement.reset();
        return;
    }
    QPointer<SearchModel> self = this;
    // Each publish with a new total starts the wait again. With 12 last spoken, a change to 40 and
    // back to 12 within the second says nothing.
    m_countAnnouncement = m_c.scheduler->after(announceCountAfter, [self, total] {
        if (!self)
            return;
        self->m_announcedCount = total;
        self->m_c.announcer->announce(total == 1 ? QStringLiteral("1 session")
                                                 : self->m_locale.toString(total) +
                                                       QStringLiteral(" sessions"));
    });
}

void SearchModel::scrollTo(const QString& id)
{
    m_scrollTarget = SearchScrollTarget::next(m_scrollTarget, id);
    Q_EMIT scrollTargetChanged();
}

void SearchModel::pick(const QString& id)
{
    // A row that is selected but not yet yours still goes on to choose; its refusal stays, as the
    // row is the same.
    if (m_position.selection == id && m_position.isYours)
        return;
    if (m_position.selection != id)
        setRefusal(std::nullopt);
    m_position.choose(id);
    Q_EMIT positionChanged();
}

void SearchModel::moveTo(int index)
{
    if (index < 0 || std::size_t(index) >= m_results.rows.size())
        return;
    // A copy, because pick and scrollTo emit signals, and a slot that replaced the results would
    // leave a reference dangling.
    const SearchEntry entry = m_results.rows[std::size_t(index)];
    pick(entry.id);
    scrollTo(entry.id);
    m_c.announcer->announce(SearchCopy::accessibilityLabel(
        entry, RelativeTime::words(entry.lastActive, m_c.clock->now(), m_locale)));
}

void SearchModel::move(int step)
{
    const std::vector<SearchEntry>& rows = m_results.rows;
    if (rows.empty())
        return;
    // Without a selected row, counting starts before the first: +1 gives 0, +8 gives 7, and -1
    // gives -2, raised to 0.
    int current = -1;
    if (m_position.selection) {
        const auto it = std::find_if(rows.begin(), rows.end(), [this](const SearchEntry& row) {
            return row.id == *m_position.selection;
        });
        if (it != rows.end())
            current = int(it - rows.begin());
    }
    // Clamped at both ends: with 10 rows, +8 from row 7 gives 15, cut to 9. At an end the same row
    // is announced again.
    moveTo(std::max(std::min(current + step, int(rows.size()) - 1), 0));
}

void SearchModel::performPrimary()
{
    const SearchEntry* entry = selected();
    if (!entry) {
        m_c.beep();
        return;
    }
    // The action may close the panel and change the model on the way; it works on its own copy.
    const SearchEntry chosen = *entry;
    m_primary->perform(chosen);
}

void SearchModel::cancel()
{
    if (!m_text.isEmpty()) {
        setText(QString());
        return;
    }
    // The continuation is empty, so whatever setClose installs must test it before calling, as the
    // default does.
    m_close({});
}

void SearchModel::toggleHidden()
{
    setIncludeHidden(!m_includeHidden);
}

std::optional<SearchRoute> SearchModel::route() const
{
    const SearchEntry* entry = selected();
    if (!entry)
        return std::nullopt;
    return SearchRoutes::of(*entry, SearchRoutes::reopensVSCodeSessions, m_claudeAppIsHere,
                            m_t3Code);
}

std::optional<QString> SearchModel::primaryLabel() const
{
    const std::optional<SearchRoute> chosen = route();
    if (!chosen)
        return std::nullopt;
    return SessionActions::label(*chosen, m_terminal);
}

bool SearchModel::offersT3Code() const
{
    // The filter in use is offered even when T3 Code is missing, so the menu still holds the
    // current choice.
    if (m_t3Code != T3Code::Reach::missing || m_source == SearchSourceFilter::t3Code)
        return true;
    return std::any_of(m_entries->begin(), m_entries->end(), [](const SearchEntry& entry) {
        return entry.source == SearchSource::t3Code;
    });
}

void SearchModel::showInFinder()
{
    const SearchEntry* entry = selected();
    if (!entry || !entry->folder() || !entry->folderExists) {
        m_c.beep();
        return;
    }
    // The continuation runs after closing and captures copies instead of the model, so neither a
    // changed selection nor a destroyed model affects it.
    const QString folder = *entry->folder();
    FolderReveal* reveal = m_c.reveal;
    std::function<void(const QString&)> log = m_c.log;
    m_close([reveal, folder, log] {
        reveal->reveal(folder);
        log(QStringLiteral("search: show in finder"));
    });
}

void SearchModel::copyCommand()
{
    const SearchEntry* entry = selected();
    const std::optional<QString> command = entry ? SessionActions::command(*entry) : std::nullopt;
    if (!command) {
        m_c.beep();
        return;
    }
    // A resume command names the session; clipboard managers are asked not to keep it.
    m_c.clipboard->setText(*command, true);
    m_c.log(QStringLiteral("search: copy command"));
    setCopied(true);
    QPointer<SearchModel> self = this;
    // A second copy replaces the timer, so "Copied" lasts copiedFor seconds from the latest one.
    m_copiedReset = m_c.scheduler->after(copiedFor, [self] {
        if (self)
            self->setCopied(false);
    });
}

void SearchModel::setCopied(bool copied)
{
    if (copied == m_copied)
        return;
    m_copied = copied;
    Q_EMIT copiedChanged();
}

void SearchModel::setText(const QString& text)
{
    // Setting the same text again does nothing: no new search, and the refusal and the chosen row
    // stay.
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    edited();
}

void SearchModel::setSource(SearchSourceFilter source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Saved before the signal and the search, so a slot that reads the settings finds the new
    // filter.
    SearchSourceFilters::save(source, *m_c.settings);
    Q_EMIT filtersChanged();
    edited();
}

void SearchModel::setTime(SearchTimeRange time)
{
    if (time == m_time)
        return;
    m_time = time;
    SearchTimeRanges::save(time, *m_c.settings);
    Q_EMIT filtersChanged();
    edited();
}

void SearchModel::setIncludeHidden(bool on)
{
    if (on == m_includeHidden)
        return;
    m_includeHidden = on;
    SearchIncludeHidden::set(on, *m_c.settings);
    Q_EMIT filtersChanged();
    edited();
}

void SearchModel::setRefusal(std::optional<SearchRefusal> refusal)
{
    if (refusal == m_refusal)
        return;
    m_refusal = refusal;
    Q_EMIT refusalChanged();
}

void SearchModel::setReading(bool isReading, bool showsReading)
{
    // Both flags share one signal. The callers keep to one rule: showsReading is true only while
    // isReading is.
    if (isReading == m_isReading && showsReading == m_showsReading)
        return;
    m_isReading = isReading;
    m_showsReading = showsReading;
    Q_EMIT readingChanged();
}

void SearchModel::requestFocus()
{
    // The count goes up even if the field was already asked, so a view that compares numbers can
    // tell two requests apart.
    ++m_focusRequest;
    Q_EMIT focusRequested();
}

} // namespace purrlot
