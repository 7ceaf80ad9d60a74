#include "core/claudecode/ClaudeCodeHistory.h"

#include "core/base/FolderEntries.h"
#include "core/base/SharedPart.h"
#include "core/claudecode/ClaudeCodeTranscript.h"
#include "core/claudecode/T3Code.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <chrono>

namespace purrlot {

// One summary's steps timed one after another: each step's end is the next one's start, so
// the clock is read once between two steps rather than twice.
class ClaudeCodeHistory::Laps {
public:
    Laps() : m_last(std::chrono::steady_clock::now()) {}

    // Milliseconds since the last lap ended; the next one starts now.
    double lap()
    {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        const double milliseconds = std::chrono::duration<double, std::milli>(now - m_last).count();
        m_last = now;
        return milliseconds;
    }

private:
    std::chrono::steady_clock::time_point m_last;
};

namespace {

// The prompts are kept for every transcript, are long, and are read only to be searched,
// titled and quoted: they are held as Latin-1 or UTF-8 bytes where those take less room. A
// first prompt of up to 60 characters (the longest title made of a prompt) may be its own
// title, which then shares its string: it stays one.
MaybeText keptPrompt(const std::optional<QString>& prompt, bool first)
{
    constexpr qsizetype longestTitle = 60;
    if (first && prompt && prompt->size() <= longestTitle)
        return MaybeText(prompt);
    return MaybeText::packed(prompt);
}

// What precedes a session id in the session's key.
const QString& keyHead()
{
    static const QString head = QStringLiteral("claude-code:");
    return head;
}

// A transcript's session key ("claude-code:" and the id), which the id is made the tail of, so
// that the key a search entry is known by shares the id's characters instead of holding a copy
// of its own.
QString keyOf(QLatin1StringView id)
{
    const QString& head = keyHead();
    QString key(head.size() + id.size(), Qt::Uninitialized);
    QChar* out = std::copy_n(head.constData(), head.size(), key.data());
    for (const char c : id)
        *out++ = QLatin1Char(c);
    return key;
}

SessionHost hostOf(const std::optional<QString>& entrypoint)
{
    if (!entrypoint)
        return SessionHost::terminal;
    if (*entrypoint == u"claude-vscode")
        return SessionHost::vsCode;
    if (*entrypoint == u"claude-desktop")
        return SessionHost::desktop;
    if (*entrypoint == u"t3-code")
        return SessionHost::t3Code;
    return SessionHost::terminal;
}

} // namespace

ClaudeCodeHistory::ClaudeCodeHistory(const QString& home)
    : ClaudeCodeHistory(
          home, std::make_shared<TranscriptTitles>(TranscriptTitles::catalogueFirstLook, true))
{
}

ClaudeCodeHistory::ClaudeCodeHistory(const QString& home, std::shared_ptr<TranscriptTitles> titles)
    : m_home(home), m_projects(ClaudeCodeTranscript::projectsFolder(home)),
      m_titles(std::move(titles))
{
}

ClaudeCodeHistory::Stats ClaudeCodeHistory::stats() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counters;
}

std::optional<std::vector<ClaudeCodeHistory::File>> ClaudeCodeHistory::listing() const
{
    // Hidden entries are left out and links are not followed; FIFOs, sockets and devices
    // are neither folders nor files.
    const std::optional<std::vector<FolderEntries::Entry>> folders =
        FolderEntries::list(m_projects);
    if (!folders) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_projectsFolder.reset();
        return std::nullopt;
    }
    {
        auto held = std::make_shared<const ForeignFile::Folder>(m_projects);
        std::lock_guard<std::mutex> guard(m_lock);
        m_projectsFolder = held->isOpen() ? std::move(held) : nullptr;
    }
    // "<uuid>.jsonl", tested on the name's bytes: a UUID is ASCII, so a name holding any
    // other byte cannot decode to one.
    const auto isTranscriptName = [](QByteArrayView name) {
        constexpr QByteArrayView extension = ".jsonl";
        if (name.size() != 36 + extension.size() || !name.endsWith(extension))
            return false;
        for (qsizetype i = 0; i < 36; ++i) {
            const char c = name[i];
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (c != '-')
                    return false;
            } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
                return false;
            }
        }
        return true;
    };
    std::lock_guard<std::mutex> guard(m_listingLock);
    std::vector<File> files;
    // The last listing's count saves growing the list step by step.
    files.reserve(m_lastCount);
    std::vector<const MaybePath::Frame*> frames; // each file's folder's
    frames.reserve(m_lastCount);
    // Only the folders still there are remembered.
    QHash<QString, ListedFolder> remembered;
    remembered.reserve(m_remembered.size());
    for (const FolderEntries::Entry& folder : *folders) {
        if (folder.kind != FolderEntries::Kind::folder)
            continue;
        const QString folderPath = m_projects + u'/' + folder.name;
        ListedFolder& listed = remembered[folder.name];
        listed = m_remembered.take(folder.name);
        if (!listed.frame)
            // Its files' ids are the tails of their keys: a path holds the key, which its id
            // fills to the end, rather than a record of where the id begins in it.
            listed.frame = MaybePath::SharedFrame(
                new MaybePath::Frame(folderPath + u'/', QStringLiteral(".jsonl"), keyHead()));
        const std::vector<MaybeText> before = std::move(listed.keys);
        listed.keys.clear();
        listed.keys.reserve(before.size());
        const FolderEntries::KeptNames kept{
            qsizetype(before.size()), [&](qsizetype i, QByteArray& room) {
                // An id is ASCII, as its name passed the test above: its characters are its
                // bytes.
                const QString key = *before[std::size_t(i)];
                const QStringView id = QStringView(key).sliced(keyHead().size());
                room.resize(id.size());
                std::transform(id.begin(), id.end(), room.begin(),
                               [](QChar c) { return char(c.unicode()); });
                room.append(".jsonl");
            }};
        FolderEntries::forEach(
            folderPath, isTranscriptName,
            [&](const FolderEntries::Item& entry) {
                if (entry.kind != FolderEntries::Kind::file)
                    return;
                // The name passed the test above, so it is ASCII: its bytes are its characters.
                const QLatin1StringView id(entry.name.first(36));
                // An unchanged folder lists its files in the same order: the key made last
                // time is shared again, and with it what the records kept of the file share of
                // it.
                const std::size_t at = listed.keys.size();
                QString key;
                if (at < before.size())
                    key = *before[at];
                if (key.isNull() || QStringView(key).sliced(keyHead().size()) != id)
                    key = keyOf(id);
                files.push_back(File{QString(), sharedTail(key, keyHead().size()), folder.name,
                                     entry.size,
                                     Date::fromUnixMillis(double(entry.modifiedMillis))});
                listed.keys.emplace_back(key);
                frames.push_back(listed.frame.data());
            },
            listed.entries, kept);
    }
    // The paths are the listing's own: what is kept of a file holds its folder's frame and its
    // id instead. They are made once every id is, so that they lie apart from what stays when
    // they go.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const MaybePath::Frame& frame = *frames[i];
        const QString& id = files[i].sessionID;
        QString url(frame.head.size() + id.size() + frame.tail.size(), Qt::Uninitialized);
        QChar* out = std::copy_n(frame.head.constData(), frame.head.size(), url.data());
        out = std::copy_n(id.constData(), id.size(), out);
        std::copy_n(frame.tail.constData(), frame.tail.size(), out);
        files[i].url = std::move(url);
    }
    m_remembered = std::move(remembered);
    m_lastCount = files.size();
    {
        // A summary is about to be kept for each file: grown one at a time, the table would be
        // made again at every doubling, each time moving every summary already in it, which a
        // long history's first read has long let out of the cache. Its size once grown is the
        // same.
        std::lock_guard<std::mutex> guard(m_lock);
        m_known.reserve(files.size());
    }
    sortNewestFirst(files);
    return files;
}

std::vector<ClaudeCodeHistory::File> ClaudeCodeHistory::files() const
{
    return listing().value_or(std::vector<File>{});
}

void ClaudeCodeHistory::sortNewestFirst(std::vector<File>& files)
{
    // The dates are sorted with their places, and each file then moved once: sorting the
    // files themselves would move every one of them many times.
    std::vector<std::pair<Date, std::uint32_t>> order;
    order.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        order.emplace_back(files[i].modified, std::uint32_t(i));
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Place i takes the file from order[i]; each cycle of that permutation is walked once.
    std::vector<bool> placed(files.size(), false);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (placed[i])
            continue;
        File held = std::move(files[i]);
        std::size_t at = i;
        while (true) {
            placed[at] = true;
            const std::size_t from = order[at].second;
            if (from == i) {
                files[at] = std::move(held);
                break;
            }
            files[at] = std::move(files[from]);
            at = from;
        }
    }
}

bool ClaudeCodeHistory::isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

TranscriptHeadTail::WindowCounter ClaudeCodeHistory::counter(Stats& tally, qint64 Stats::*reads)
{
    // The bytes are counted as the file gives them (TranscriptBytes::bytesRead), each once,
    // rather than per window: the windows and the title reader's look overlap.
    return [&tally, reads](std::uint64_t) { ++(tally.*reads); };
}

void ClaudeCodeHistory::addToCounters(const Stats& tally)
{
    m_counters.headReads += tally.headReads;
    m_counters.tailReads += tally.tailReads;
    m_counters.bytesRead += tally.bytesRead;
    m_counters.headTime += tally.headTime;
    m_counters.tailTime += tally.tailTime;
    m_counters.titleTime += tally.titleTime;
}

TranscriptBytes ClaudeCodeHistory::open(const File& file, const ForeignFile::Folder* projects,
                                        bool wholeEnd) const
{
    if (projects) {
        const QString& folder = projects->path();
        if (file.url.size() > folder.size() + 1 && file.url.startsWith(folder) &&
            file.url[folder.size()] == u'/') {
            const QStringView relative = QStringView(file.url).sliced(folder.size() + 1);
            if (wholeEnd)
                return TranscriptBytes(*projects, relative, m_titles->firstLook(), file.size);
            return TranscriptBytes(*projects, relative, m_titles->firstLook());
        }
    }
    return TranscriptBytes(file.url, m_titles->firstLook());
}

std::optional<ClaudeCodeHistory::Known>
ClaudeCodeHistory::read(const File& file, const ForeignFile::Folder* projects, Stats& tally,
                        Head& start, Tail& tail, const TranscriptTitles::State& titles)
{
    Laps laps;
    // Opened once: the title reader's look at the end holds the tail's windows, and for a
    // file no longer than that look, the head's too. The title reader looks at all of it
    // unless the tail finds a custom title, which few transcripts have.
    TranscriptBytes bytes = open(file, projects, true);
    bytes.keepWholeEnd();
    // What the file gave is counted whichever way the read ends.
    struct Count {
        const TranscriptBytes& bytes;
        Stats& tally;
        ~Count() { tally.bytesRead += qint64(bytes.bytesRead()); }
    } count{bytes, tally};
    // The head's last activity counts only where the tail has none, which is rare: it is
    // looked for only then, with a second look at the head.
    auto head =
        TranscriptHeadTail::readHeadUntimed(file, bytes, counter(tally, &Stats::headReads), false);
    tally.headTime += laps.lap();
    if (!head)
        return std::nullopt;

    // What the tail's look over the end finds of the title lines spares the title reader a
    // second look over those bytes. The tail's folder, branch and entry point stand in only for
    // those the head lacks; when it lacks none they are not read. The head is read again below
    // only when the tail has no last activity, and such a tail names none.
    TranscriptTitles::Places titlePlaces;
    const TranscriptHead& first = head->first;
    tail = TranscriptHeadTail::readTailUntimed(
        file, bytes, counter(tally, &Stats::tailReads), &titlePlaces,
        first.folders.isEmpty() || !first.entrypoint || !first.branch);
    tally.tailTime += laps.lap();
    if (!tail.lastActive && head->first.lastActiveLeftOut) {
        head = TranscriptHeadTail::readHeadUntimed(file, bytes, counter(tally, &Stats::headReads));
        tally.headTime += laps.lap();
        if (!head)
            return std::nullopt;
    }

    start = std::move(head->first);
    Known known;
    known.size = file.size;
    known.modified = file.modified;
    known.headWindow = head->second;
    known.titles = titles;
    return withTitles(std::move(known), tail, bytes, tally, laps, &titlePlaces);
}

ClaudeCodeHistory::Known ClaudeCodeHistory::withTitles(Known known, const Tail& tail,
                                                       TranscriptBytes& bytes, Stats& tally,
                                                       Laps& laps,
                                                       const TranscriptTitles::Places* titlePlaces)
{
    if (tail.customTitle) {
        if (tail.aiTitle)
            known.aiTitle = tail.aiTitle;
        known.customTitle = tail.customTitle;
        return known;
    }
    if (known.customTitle && !known.usedTitleReader) {
        if (tail.aiTitle)
            known.aiTitle = tail.aiTitle;
        return known;
    }
    known.usedTitleReader = true;
    std::optional<TranscriptTitles::State> state;
    if (known.titles.scannedTo != Known::unscanned)
        state = std::move(known.titles);
    known.setTitle(m_titles->titles(bytes, state, titlePlaces));
    if (state)
        known.titles = *std::move(state);
    tally.titleTime += laps.lap();
    return known;
}

std::optional<QString> ClaudeCodeHistory::folder(const QStringList& among, const QString& slug)
{
    if (among.isEmpty())
        return std::nullopt;
    for (const QString& candidate : among) {
        if (ClaudeCodeTranscript::isProjectSlug(candidate, slug))
            return candidate;
    }
    return among.first();
}

ClaudeCodeHistory::Kept::Window ClaudeCodeHistory::Kept::windowOf(int headWindow)
{
    static_assert(TranscriptHeadTail::headWindows.size() == 2);
    if (headWindow == 0)
        return Window::none;
    if (std::uint64_t(headWindow) == TranscriptHeadTail::headWindows[0])
        return Window::narrow;
    if (std::uint64_t(headWindow) == TranscriptHeadTail::headWindows[1])
        return Window::wide;
    return Window::rare;
}

ClaudeCodeHistory::Kept::Kept(const Known& known, HistoricSession made)
    : sizeBits(std::min(known.size, largeSize)), hasStartedAt(known.head.hasStartedAt),
      headHasLastActive(known.head.hasLastActive),
      headHasConversation(known.head.hasConversation),
      lastActiveLeftOut(known.head.lastActiveLeftOut), namesFolders(known.head.namesFolders),
      namesEntrypoint(known.head.namesEntrypoint), namesBranch(known.head.namesBranch),
      tailHasLastActive(known.tail.hasLastActive),
      tailHasConversation(known.tail.hasConversation), usedTitleReader(known.usedTitleReader),
      ownRun(known.ownRun), titleIsCustom(known.customTitle.has_value()),
      scanned(known.titles.scannedTo == Facts::unscanned ? Scanned::unscanned
              : known.titles.scannedTo == known.size    ? Scanned::toSize
                                                         : Scanned::rare),
      window(windowOf(known.headWindow)), summary(std::move(made))
{
    const MaybeText& shown = summary.session.title;
    // Titles the reader never looked for are none to keep.
    const bool titlesAsShown = known.titles.scannedTo == Facts::unscanned ||
                               (known.titles.ai == (titleIsCustom ? MaybeText() : shown) &&
                                known.titles.custom == (titleIsCustom ? shown : MaybeText()));
    // The summary's last activity is the end's where it has one: the head's is then its own.
    const bool headLastActiveHidden = known.head.hasLastActive && known.tail.hasLastActive;
    if (known.headBridgeID || known.tailBridgeID || !titlesAsShown || headLastActiveHidden ||
        scanned == Scanned::rare || sizeBits == largeSize || window == Window::rare) {
        auto held = std::make_unique<Rare>();
        held->headBridgeID = known.headBridgeID;
        held->tailBridgeID = known.tailBridgeID;
        if (!titlesAsShown) {
            held->hasTitles = true;
            held->ai = known.titles.ai;
            held->custom = known.titles.custom;
        }
        if (headLastActiveHidden)
            held->headLastActiveAt = known.head.lastActiveAt;
        held->titlesScannedTo = known.titles.scannedTo;
        held->size = known.size;
        held->headWindow = known.headWindow;
        rare = std::move(held);
    }
}

int ClaudeCodeHistory::Kept::headWindow() const
{
    switch (window) {
    case Window::none:
        return 0;
    case Window::narrow:
        return int(TranscriptHeadTail::headWindows[0]);
    case Window::wide:
        return int(TranscriptHeadTail::headWindows[1]);
    case Window::rare:
        break;
    }
    return rare->headWindow;
}

TranscriptTitles::State ClaudeCodeHistory::Kept::titles() const
{
    TranscriptTitles::State out{.scannedTo = scanned == Scanned::unscanned ? Facts::unscanned
                                             : scanned == Scanned::toSize  ? size()
                                                                           : rare->titlesScannedTo};
    if (rare && rare->hasTitles) {
        out.ai = rare->ai;
        out.custom = rare->custom;
    } else {
        (titleIsCustom ? out.custom : out.ai) = summary.session.title;
    }
    return out;
}

ClaudeCodeHistory::Known ClaudeCodeHistory::Kept::known() const
{
    Known out;
    out.size = size();
    out.modified = modified();
    // A moment not there is held as the zero date, as a read leaves it.
    out.head = Start{
        .startedAtDate = hasStartedAt ? summary.startedAt : Date{},
        .lastActiveAt = !headHasLastActive  ? Date{}
                        : tailHasLastActive ? *rare->headLastActiveAt
                                            : summary.lastActive,
        .hasStartedAt = hasStartedAt,
        .hasLastActive = headHasLastActive,
        .hasConversation = headHasConversation,
        .isScheduled = summary.isScheduled,
        .lastActiveLeftOut = lastActiveLeftOut,
        .namesFolders = namesFolders,
        .namesEntrypoint = namesEntrypoint,
        .namesBranch = namesBranch,
    };
    out.tail = End{.lastActiveAt = tailHasLastActive ? summary.lastActive : Date{},
                   .hasLastActive = tailHasLastActive,
                   .hasConversation = tailHasConversation};
    out.headWindow = headWindow();
    out.usedTitleReader = usedTitleReader;
    out.ownRun = ownRun;
    out.titles = titles();
    if (rare) {
        out.headBridgeID = rare->headBridgeID;
        out.tailBridgeID = rare->tailBridgeID;
    }
    out.firstPrompt = summary.firstPrompt;
    out.lastPrompt = summary.lastPrompt;
    (titleIsCustom ? out.customTitle : out.aiTitle) = summary.session.title;
    out.folders = summary.candidateFolders;
    out.chosenFolder = summary.session.workingDirectory;
    out.entrypoint = summary.entrypoint;
    out.branch = summary.session.branch;
    return out;
}

std::optional<HistoricSession> ClaudeCodeHistory::session(const File& file, const Lookup& hostID,
                                                          const Lookup& appID,
                                                          const Lookup& threadID,
                                                          const FolderTest& folderExists)
{
    const std::shared_ptr<const HistoricSession> shared =
        sharedSession(file, hostID, appID, threadID, folderExists);
    if (!shared)
        return std::nullopt;
    return *shared;
}

std::shared_ptr<const HistoricSession>
ClaudeCodeHistory::sharedSession(const File& file, const Lookup& hostID, const Lookup& appID,
                                 const Lookup& threadID, const FolderTest& folderExists)
{
    const MaybePath path = pathOf(file);
    std::shared_ptr<const Kept> cached;
    std::shared_ptr<const ForeignFile::Folder> projects;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        cached = m_known.find(path, file.sessionID);
        projects = m_projectsFolder;
    }

    const bool stale =
        !cached || cached->size() != file.size || cached->modified() != file.modified;
    Known current;
    if (stale) {
        // What this summary reads is added to the counters at once, under the lock taken to
        // store it.
        Stats tally;
        std::optional<Head> head; // the start as read now, when it was
        Tail tail;                // the end as read now
        if (cached && file.size > cached->size() &&
            (cached->summary.firstPrompt ||
             cached->size() >= std::uint64_t(cached->headWindow()))) {
            // Only grown, and the head cannot change: read the new end alone.
            current = cached->known();
            current.size = file.size;
            current.modified = file.modified;
            Laps laps;
            TranscriptBytes bytes = open(file, projects.get(), false);
            // The head is read again only when the new end has no last activity, and then the
            // end names nothing either: the head as known says which names the end must give.
            tail = TranscriptHeadTail::readTailUntimed(
                file, bytes, counter(tally, &Stats::tailReads), nullptr,
                !cached->namesFolders || !cached->namesEntrypoint || !cached->namesBranch);
            tally.tailTime += laps.lap();
            // The new end has no last activity, and the head's was left out when it was read.
            if (!tail.lastActive && current.head.lastActiveLeftOut) {
                if (auto again = TranscriptHeadTail::readHeadUntimed(
                        file, bytes, counter(tally, &Stats::headReads))) {
                    head = std::move(again->first);
                    current.headWindow = again->second;
                }
                tally.headTime += laps.lap();
            }
            current = withTitles(std::move(current), tail, bytes, tally, laps);
            tally.bytesRead += qint64(bytes.bytesRead());
        } else {
            head.emplace();
            std::optional<Known> fresh = read(
                file, projects.get(), tally, *head, tail,
                cached ? cached->titles() : TranscriptTitles::State{.scannedTo = Known::unscanned});
            if (!fresh) {
                std::lock_guard<std::mutex> guard(m_lock);
                addToCounters(tally);
                return nullptr;
            }
            current = std::move(*fresh);
        }
        current.tail = End{.lastActiveAt = tail.lastActive.value_or(Date{}),
                           .hasLastActive = tail.lastActive.has_value(),
                           .hasConversation = tail.hasConversation};
        current.lastPrompt = keptPrompt(tail.lastPrompt, false);
        current.tailBridgeID = tail.bridgeID;
        if (head) {
            current.head = Start{.startedAtDate = head->startedAt.value_or(Date{}),
                                 .lastActiveAt = head->lastActive.value_or(Date{}),
                                 .hasStartedAt = head->startedAt.has_value(),
                                 .hasLastActive = head->lastActive.has_value(),
                                 .hasConversation = head->hasConversation,
                                 .isScheduled = head->isScheduled,
                                 .lastActiveLeftOut = head->lastActiveLeftOut,
                                 .namesFolders = !head->folders.isEmpty(),
                                 .namesEntrypoint = head->entrypoint.has_value(),
                                 .namesBranch = head->branch.has_value()};
            current.firstPrompt = keptPrompt(head->firstPrompt, true);
            current.headBridgeID = head->bridgeID;
            current.folders = head->folders;
            current.entrypoint = head->entrypoint;
            current.branch = head->branch;
        }
        if (!current.head.namesFolders)
            current.folders = tail.folders;
        if (!current.head.namesEntrypoint)
            current.entrypoint = tail.entrypoint;
        if (!current.head.namesBranch)
            current.branch = tail.branch;
        current.chosenFolder = folder(current.folders, file.slug);
        current.ownRun =
            current.chosenFolder && T3Code::isOwnRun(current.entrypoint.get(), std::nullopt,
                                                     current.chosenFolder.get(), m_home);
        std::lock_guard<std::mutex> guard(m_lock);
        addToCounters(tally);
        // Most transcripts name the same few folders, branches and entry points: sharing one
        // copy of each keeps the summaries small, and a rescan touches the same few copies.
        current.folders = interned(current.folders);
        for (MaybeText* value : {&current.chosenFolder, &current.entrypoint, &current.branch}) {
            if (*value)
                *value = interned(**value);
        }
    } else {
        // Unchanged: the record kept stands while the lookups answer as they did, and nothing
        // else it holds can have changed.
        const HistoricSession& kept = cached->summary;
        const Answers now = answersOf(
            file,
            cached->rare ? bridgeOf(cached->rare->tailBridgeID, cached->rare->headBridgeID)
                         : std::nullopt,
            kept.entrypoint && *kept.entrypoint == T3Code::entrypoint,
            kept.session.workingDirectory.get(), cached->shown(), hostID, appID, threadID,
            folderExists);
        if (now == Answers{kept.session.hostSessionID, kept.claudeAppID, kept.t3ThreadID,
                           kept.folderExists}) {
            if (!cached->shown())
                return nullptr;
            return std::shared_ptr<const HistoricSession>(cached, &kept);
        }
        current = cached->known();
    }

    // The record is made again each time, as what the lookups answer may have changed since:
    // the one kept stays while it is equal.
    HistoricSession made = summaryOf(file, path, current, hostID, appID, threadID, folderExists);
    if (stale || !(made == cached->summary)) {
        auto kept = std::make_shared<Kept>(current, std::move(made));
        std::lock_guard<std::mutex> guard(m_lock);
        m_known.put(kept);
        cached = std::move(kept);
    }
    if (!cached->shown())
        return nullptr;
    return std::shared_ptr<const HistoricSession>(cached, &cached->summary);
}

MaybePath ClaudeCodeHistory::pathOf(const File& file) const
{
    MaybePath::SharedFrame frame;
    {
        std::lock_guard<std::mutex> guard(m_listingLock);
        const auto listed = m_remembered.constFind(file.slug);
        if (listed != m_remembered.cend())
            frame = listed->frame;
    }
    // A listed file whose path was let go is in its folder's frame, as every listed file is.
    if (frame && file.url.isEmpty())
        return MaybePath(std::move(frame), file.sessionID);
    const QStringView url(file.url);
    if (frame && url.size() == frame->head.size() + file.sessionID.size() + frame->tail.size() &&
        url.startsWith(frame->head) && url.endsWith(frame->tail) &&
        url.sliced(frame->head.size(), file.sessionID.size()) == file.sessionID)
        return MaybePath(std::move(frame), file.sessionID);
    return MaybePath(file.url);
}

std::optional<QString> ClaudeCodeHistory::bridgeOf(const MaybeText& tail, const MaybeText& head)
{
    std::optional<QString> bridge = tail ? tail.get() : head.get();
    if (bridge && bridge->startsWith(u"cse_"))
        bridge = QStringLiteral("session_") + bridge->mid(4);
    return bridge;
}

ClaudeCodeHistory::Answers
ClaudeCodeHistory::answersOf(const File& file, const std::optional<QString>& bridge, bool isT3,
                             const std::optional<QString>& chosenFolder, bool shown,
                             const Lookup& hostID, const Lookup& appID, const Lookup& threadID,
                             const FolderTest& folderExists)
{
    const std::optional<QString> hostAnswer = hostID ? hostID(file.sessionID) : std::nullopt;
    const std::optional<QString> appAnswer = appID ? appID(file.sessionID) : std::nullopt;
    const std::optional<QString> threadAnswer = threadID ? threadID(file.sessionID) : std::nullopt;
    // The ids as a record keeps them, the ill-formed dropped.
    const HistoricSession kept = HistoricSession::make({
        .claudeAppID = appAnswer,
        .t3ThreadID = isT3 ? threadAnswer : std::nullopt,
    });
    return Answers{
        .hostSessionID = bridge ? bridge : hostAnswer,
        .claudeAppID = kept.claudeAppID,
        .t3ThreadID = kept.t3ThreadID,
        .folderExists = shown && chosenFolder && folderExists ? folderExists(*chosenFolder) : false,
    };
}

HistoricSession ClaudeCodeHistory::summaryOf(const File& file, const MaybePath& path,
                                             const Known& current, const Lookup& hostID,
                                             const Lookup& appID, const Lookup& threadID,
                                             const FolderTest& folderExists) const
{
    const Start& head = current.head;
    const End& tail = current.tail;
    const bool shown = (head.hasConversation || tail.hasConversation) && !current.ownRun;

    const QStringList& folders = current.folders;
    const std::optional<QString> chosenFolder = current.chosenFolder.get();
    const std::optional<QString> entrypoint = current.entrypoint.get();

    const Date lastActive = tail.hasLastActive   ? tail.lastActiveAt
                            : head.hasLastActive ? head.lastActiveAt
                                                 : file.modified;
    const std::optional<QString> title =
        current.customTitle ? current.customTitle.get() : current.aiTitle.get();
    const bool isT3 = entrypoint && *entrypoint == T3Code::entrypoint;
    const Answers answers =
        answersOf(file, bridgeOf(current.tailBridgeID, current.headBridgeID), isT3, chosenFolder,
                  shown, hostID, appID, threadID, folderExists);

    Session session;
    session.providerID = QStringLiteral("claude-code");
    session.id = file.sessionID;
    // Kept for every transcript and read only for the few rows shown: packed, at a byte a
    // character, as the prompts are.
    session.title = MaybeText::packed(title);
    session.workingDirectory = chosenFolder;
    session.host = hostOf(entrypoint);
    session.status = SessionStatus::idle;
    session.startedAt = head.hasStartedAt ? head.startedAtDate : lastActive;
    session.statusUpdatedAt = lastActive;
    session.hostSessionID = answers.hostSessionID;
    session.titleIsDerived = !title;
    session.branch = current.branch;
    session.lastActivityAt = lastActive;

    return HistoricSession::make({
        .session = std::move(session),
        .isRunning = false,
        .isArchived = false,
        .folderExists = answers.folderExists,
        .titleIsReal = title.has_value(),
        .isScheduled = head.isScheduled,
        .firstPrompt = current.firstPrompt,
        .lastPrompt = current.lastPrompt,
        .folder = chosenFolder,
        .candidateFolders = folders,
        .entrypoint = entrypoint,
        .transcript = path,
        .transcriptModified = file.modified,
        .lastActive = lastActive,
        .claudeAppID = answers.claudeAppID,
        .t3ThreadID = answers.t3ThreadID,
    });
}

QString ClaudeCodeHistory::interned(const QString& text)
{
    const auto it = m_interned.constFind(text);
    if (it != m_interned.cend())
        return *it;
    m_interned.insert(text);
    return text;
}

QStringList ClaudeCodeHistory::interned(const QStringList& texts)
{
    const auto it = m_internedLists.constFind(texts);
    if (it != m_internedLists.cend())
        return *it;
    QStringList own = texts;
    for (QString& text : own)
        text = interned(text);
    m_internedLists.insert(own);
    return own;
}

void ClaudeCodeHistory::forget()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_known.clear();
        m_interned.clear();
        m_internedLists.clear();
        m_projectsFolder.reset();
    }
}

void ClaudeCodeHistory::forget(const std::vector<File>& except)
{
    QSet<MaybePath> keep;
    keep.reserve(qsizetype(except.size()));
    for (const File& file : except)
        keep.insert(pathOf(file));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_known.keepOnly([&](const Kept& kept) { return keep.contains(kept.summary.transcript); });
        // What the kept summaries share stays with them; the table starts afresh.
        m_interned.clear();
        m_internedLists.clear();
    }
}

} // namespace purrlot
