/*
 * Builds the plain-text report on the program, the system and the tiles. `programFacts` gathers
 * what does not come from the model; `text` then joins the header lines, the watching line and one
 * `tileBlock` per session. The system's name comes from os-release, read once for a readable
 * release and once for a short platform name, and `systemText` picks the first of them that
 * `isPlainRelease` accepts. A missing program version reads "?", and absent session fields drop
 * their line or part. The one state kept between calls is the per-thread date formatter in
 * `localTime`.
 */
#include "core/shell/BoardDetails.h"

#include "core/base/DisplayText.h"
#include "core/base/ForeignFile.h"
#include "core/base/Settings.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/model/PurrlotModel.h"
#include "core/session/SourceWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#ifndef PURRLOT_VERSION
#define PURRLOT_VERSION ""
#endif
#ifndef PURRLOT_BUILD
#define PURRLOT_BUILD ""
#endif

namespace purrlot::BoardDetails {

namespace {

QString orUnknown(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("?"));
}

// More than any os-release holds; a longer file is read no further.
constexpr std::uint64_t osReleaseCap = 16 * 1024;

// One value of an os-release line: shell-style quotes and backslash escapes undone, then
// cleaned as any title from outside is, so a hostile file cannot break the text's lines.
QString osReleaseValue(QStringView raw)
{
    QString value;
    // Stays null for an unquoted value, which then gets its escapes undone as a double-quoted one
    // does.
    QChar quote;
    if (!raw.isEmpty() && (raw.front() == u'"' || raw.front() == u'\'')) {
        quote = raw.front();
        raw = raw.mid(1);
        if (raw.endsWith(quote))
            raw.chop(1);
    }
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A backslash gives way to the character after it, so `"a\"b"` becomes a"b before
        // cleaning. Inside single quotes it is an ordinary character, and one at the very end has
        // nothing to escape and is kept.
        if (raw[i] == u'\\' && quote != u'\'' && i + 1 < raw.size())
            ++i;
        value += raw[i];
    }
    return DisplayText::clean(value).trimmed();
}

std::optional<QString> unlessEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Whole minutes since `since`, never less than one, so that a fresh start reads "over 1 min".
qint64 minutesSince(Date since, Date now)
{
    // Dates subtract to seconds: 119 s is 1.98 and counts as 1 whole minute, 120 s as 2.
    const double minutes = std::trunc((now - since) / 60);
    // Written as a negation because NaN fails the comparison; a start later than now also ends up
    // here.
    if (!(minutes >= 1)) // NaN included
        return 1;
    // Far beyond any real uptime; keeps the conversion defined for a broken clock.
    constexpr double ceiling = 1e15;
    return qint64(std::min(minutes, ceiling));
}

QString watchingLine(const PurrlotModel& model, Date now)
{
    const PurrlotModel::WatchStats& stats = model.watching();
    QString line =
        QStringLiteral("watching: ") +
        (stats.streaming ? QStringLiteral("file stream") : QStringLiteral("kernel queues")) +
        QStringLiteral("  reads ") + QString::number(stats.reads) + QStringLiteral(" (") +
        QString::number(stats.readsFromChanges) + QStringLiteral(" from changes)") +
        QStringLiteral("  events ") + QString::number(stats.keptEvents) +
        QStringLiteral("  rescans ") + QString::number(stats.rescans) + QStringLiteral("  over ") +
        QString::number(minutesSince(stats.since, now)) + QStringLiteral(" min");
    if (const std::optional<FileStream::Stats> stream = model.streamStats()) {
        line += QStringLiteral("\n  stream: ") + QString::number(stream->callbacks) +
                QStringLiteral(" callbacks, ") + QString::number(stream->raw) +
                QStringLiteral(" raw, ") + QString::number(stream->kept) +
                QStringLiteral(" kept, ") + QString::number(stream->rescans) +
                QStringLiteral(" rescans");
    }
    return line;
}

QString tileBlock(const PurrlotModel& model, const TrackedSession& tracked, const Facts& facts)
{
    const Session& session = tracked.session;
    const CustomName name = model.displayName(session);
    QStringList lines;
    lines << session.providerID + QStringLiteral("  ") + toString(tracked.state) +
                 QStringLiteral("  ") + session.id;
    QString nameLine = QStringLiteral("    name: ") + name.title;
    if (!name.subtitle.isEmpty())
        nameLine += QStringLiteral(" / ") + name.subtitle;
    lines << nameLine;
    // The session's own title gets a line only when the name shown for the session differs from
    // it.
    if (session.title && *session.title != name.title)
        lines << QStringLiteral("    title: ") + *session.title;
    if (session.workSessionID)
        lines << QStringLiteral("    work: ") + *session.workSessionID;
    if (session.hostSessionID)
        lines << QStringLiteral("    host: ") + *session.hostSessionID;
    if (session.workingDirectory)
        lines << QStringLiteral("    folder: ") + *session.workingDirectory;
    QString status = QStringLiteral("    status: ") + toString(session.status);
    const auto time = [&facts](Date date) {
        // An empty std::function throws when called, so facts built without a formatter fall back
        // to the locale's format.
        return facts.formatTime ? facts.formatTime(date) : localTime(date);
    };
    if (session.statusUpdatedAt)
        status += QStringLiteral("  since ") + time(*session.statusUpdatedAt);
    if (session.lastActivityAt)
        status += QStringLiteral("  activity ") + time(*session.lastActivityAt);
    if (session.readAt)
        status += QStringLiteral("  read ") + time(*session.readAt);
    lines << status;
    return lines.join(u'\n');
}

} // namespace

std::optional<QString> programVersion()
{
    // What start-up declared wins over what the build was configured with.
    if (auto declared = unlessEmpty(QCoreApplication::applicationVersion()))
        return declared;
    return unlessEmpty(QStringLiteral(PURRLOT_VERSION));
}

std::optional<QString> programBuild()
{
    return unlessEmpty(QStringLiteral(PURRLOT_BUILD));
}

QString localTime(Date date)
{
    const QString localeName = QLocale::system().name();
    // One formatter per thread and locale: making one loads locale data.
    static thread_local QString madeFor;
    static thread_local std::unique_ptr<icu::DateFormat> formatter;
    if (!formatter || madeFor != localeName) {
        // ICU returns null when it can't make a formatter. `madeFor` is set even then, but the
        // null pointer makes the next call try again.
        formatter.reset(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kMedium, icu::DateFormat::kShort,
            icu::Locale(localeName.toLatin1().constData())));
        madeFor = localeName;
    }
    if (!formatter) {
        // Qt and ICU both count milliseconds from the Unix epoch while `toUnix` counts seconds, so
        // 1.5 becomes 1500.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(date.toUnix() * 1000));
        return QLocale::system().toString(local, QLocale::ShortFormat);
    }
    icu::UnicodeString out;
    formatter->format(UDate(date.toUnix() * 1000), out);
    // The length is passed because ICU's buffer need not end in a null; the QString copies the
    // characters, as `out` dies on return.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString systemRelease(const QString& osReleasePath)
{
    ForeignFile file(osReleasePath);
    if (!file.isOpen())
        return {};
    const std::optional<QByteArray> bytes = file.readAt(0, osReleaseCap);
    if (!bytes)
        return {};
    QString prettyName, name, versionId;
    for (const QString& line : QString::fromUtf8(*bytes).split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        // Skips comments, blank lines and lines with no key before the equals sign. Only the first
        // equals sign splits, so a value may hold more.
        if (equals <= 0 || line.startsWith(u'#'))
            continue;
        const QStringView key = QStringView(line).left(equals).trimmed();
        const QString value = osReleaseValue(QStringView(line).mid(equals + 1).trimmed());
        if (key == u"PRETTY_NAME")
            prettyName = value;
        else if (key == u"NAME")
            name = value;
        else if (key == u"VERSION_ID")
            versionId = value;
    }
    if (!prettyName.isEmpty())
        return prettyName;
    // With one of the two missing, joining them without a blank gives the other alone, or nothing
    // when both are.
    if (name.isEmpty() || versionId.isEmpty())
        return name + versionId;
    return name + u' ' + versionId;
}

QString systemPlatform(const QString& osReleasePath)
{
    ForeignFile file(osReleasePath);
    // A file that can't be opened or read gives no lines, and so ends as "linux" below rather than
    // as an empty text.
    const std::optional<QByteArray> bytes =
        file.isOpen() ? file.readAt(0, osReleaseCap) : std::nullopt;
    QString id, versionId;
    for (const QString& line : bytes ? QString::fromUtf8(*bytes).split(u'\n') : QStringList()) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || line.startsWith(u'#'))
            continue;
        const QStringView key = QStringView(line).left(equals).trimmed();
        if (key == u"ID")
            id = osReleaseValue(QStringView(line).mid(equals + 1).trimmed());
        else if (key == u"VERSION_ID")
            versionId = osReleaseValue(QStringView(line).mid(equals + 1).trimmed());
    }
    if (id.isEmpty())
        id = QStringLiteral("linux");
    return versionId.isEmpty() ? id : id + u' ' + versionId;
}

// Where os-release(5) says to look: /etc first, the vendor's copy when /etc has none.
QString systemRelease()
{
    const QString release = systemRelease(QStringLiteral("/etc/os-release"));
    // An unreadable file and one without the wanted keys both give an empty text, and both lead on
    // to the vendor's copy.
    return release.isEmpty() ? systemRelease(QStringLiteral("/usr/lib/os-release")) : release;
}

QString systemPlatform()
{
    const QString etc = QStringLiteral("/etc/os-release");
    // The choice here goes by existence, since the platform is never empty and can't signal a
    // failed read. An /etc file that is there but names nothing gives "linux" without a look at
    // the vendor's copy.
    return systemPlatform(QFileInfo::exists(etc) ? etc : QStringLiteral("/usr/lib/os-release"));
}

bool isPlainRelease(QStringView text)
{
    constexpr qsizetype longest = 64;
    if (text.trimmed().isEmpty() || text.size() > longest)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        // Compared by code unit, not with QChar's letter tests, which would let accented and other
        // non-ASCII letters through. A tab is refused, as the blank is the only space allowed.
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
               QStringView(u" .()/!_").contains(QChar(u));
    });
}

QString systemText(const QString& release, const QString& platform)
{
    // A release of "Work-PC 12" has a hyphen and gives way to the platform "debian 12"; a platform
    // such as "opensuse-leap 15.6" is refused as well, and then "linux" stands.
    if (isPlainRelease(release))
        return release;
    return isPlainRelease(platform) ? platform : QStringLiteral("linux");
}

QString systemText()
{
    return systemText(systemRelease(), systemPlatform());
}

QString systemLine(const QString& system)
{
    return QStringLiteral("system: ") + system;
}

Facts programFacts()
{
    Facts facts;
    facts.version = programVersion();
    facts.build = programBuild();
    // One look at the installation supplies both fields, so version and presence come from the
    // same result.
    const ClaudeAppCache::Install app = ClaudeAppCache::install(AppPaths::system());
    facts.claudeAppVersion = app.version;
    facts.claudeAppPresent = app.present;
    facts.system = systemText();
    facts.now = Date::now();
    facts.formatTime = localTime;
    return facts;
}

QString text(const PurrlotModel& model, const Settings& settings, const Facts& facts)
{
    QStringList lines;
    // A build that was given no number says nothing of one, as in the diagnostic report.
    QString program = QStringLiteral("Purrlot ") + orUnknown(facts.version);
    if (facts.build)
        program += QStringLiteral(" (build ") + *facts.build + u')';
    lines << program;
    lines << QStringLiteral("Claude app ") +
                 ClaudeAppCache::describe({facts.claudeAppPresent, facts.claudeAppVersion});
    lines << systemLine(facts.system);
    lines << QStringLiteral("window ") + SourceWindows::caseName(SourceWindows::current(settings));
    lines << watchingLine(model, facts.now);
    // An empty entry becomes a blank line when the list is joined.
    lines << QString();
    lines << QString::number(model.sessions().size()) + QStringLiteral(" tiles");
    lines << QString();
    for (const TrackedSession& tracked : model.sessions())
        lines << tileBlock(model, tracked, facts);
    return lines.join(u'\n') + u'\n';
}

QString text(const PurrlotModel& model, const Settings& settings)
{
    return text(model, settings, programFacts());
}

} // namespace purrlot::BoardDetails
