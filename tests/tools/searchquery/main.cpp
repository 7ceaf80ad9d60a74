// searchquery: reads a JSON array of search entries and runs one search over them.
//
//   searchquery [options] ENTRIES.json     (or "-" for standard input)
//
// Each entry is an object with "id" (the session id), "source" (a SearchSource raw value),
// "lastActive" (seconds since 1970) and the optional texts "title", "ownName",
// "projectName", "realTitle", "folder", "branch", "firstPrompt", "lastPrompt", and
// "isHidden". Prints the footer's count line, then one line per shown row:
// id, section, "start" when the row shows its start time (else "-"), and the fields the
// query's terms matched (comma-separated, "-" for none), separated by tabs.

#include "core/base/StoreFile.h"
#include "core/search/SearchResults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>

using namespace purrlot;

namespace {

// The message goes to standard error, which leaves standard output empty on failure. The temporary
// stream flushes when the statement ends, and the returned 2 becomes the exit code.
int fail(const QString& message)
{
    QTextStream(stderr) << "searchquery: " << message << "\n";
    return 2;
}

// A missing key and a value of another type both give no text, while an empty string counts as
// present. For the optional texts this means that a number under "title" is ignored without a
// message.
std::optional<QString> text(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// One entry, or a sentence saying what is wrong with it.
std::variant<SearchEntry, QString> readEntry(const QJsonValue& value, qsizetype index, Date now)
{
    // Starts each message with the entry's zero-based position in the array, since the id may be
    // the very thing that is missing.
    const QString where = QStringLiteral("entry %1: ").arg(index);
    if (!value.isObject())
        return where + QStringLiteral("not an object");
    const QJsonObject o = value.toObject();
    const std::optional<QString> id = text(o, "id");
    if (!id)
        return where + QStringLiteral("\"id\" is missing or not a string");
    const std::optional<QString> sourceText = text(o, "source");
    // A missing source and an unknown one both end up unset here and share one message.
    const std::optional<SearchSource> source =
        sourceText ? fromString<SearchSource>(*sourceText) : std::nullopt;
    if (!source)
        return where + QStringLiteral("\"source\" is not one of the search sources");
    const QJsonValue lastActive = o.value(QLatin1String("lastActive"));
    // A missing value is refused too, and so is a number written as a string, such as "0".
    if (!lastActive.isDouble())
        return where + QStringLiteral("\"lastActive\" is not a number");

    // The entry has only one time, so it serves both as the session's start and as its last
    // activity.
    Session session;
    session.providerID = SearchSources::providerID(*source);
    session.id = *id;
    session.title = text(o, "title");
    session.startedAt = Date::fromUnix(lastActive.toDouble());
    const Date active = Date::fromUnix(lastActive.toDouble());
    // The mark is worked out against the same present time as the search. A hidden flag that is
    // missing or not a boolean counts as false.
    return SearchEntry::make({
        .lastActive = active,
        .source = *source,
        .isHidden = o.value(QLatin1String("isHidden")).toBool(false),
        .mark = SearchMarks::offBoard(active, true, now),
        .session = session,
        .ownName = text(o, "ownName"),
        .projectName = text(o, "projectName"),
        .realTitle = text(o, "realTitle"),
        .folder = text(o, "folder"),
        .branch = text(o, "branch"),
        .firstPrompt = text(o, "firstPrompt"),
        .lastPrompt = text(o, "lastPrompt"),
    });
}

} // namespace

// Checks the options first, then reads and converts all the entries, and only then searches and
// prints. Each failure returns before the first output line.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs one search over a JSON list of entries."));
    parser.addHelpOption();
    const QCommandLineOption queryOption(QStringLiteral("query"), QStringLiteral("The typed text."),
                                         QStringLiteral("TEXT"));
    const QCommandLineOption sourceOption(QStringLiteral("source"),
                                          QStringLiteral("A source filter (all, claudeCode, ...)."),
                                          QStringLiteral("FILTER"), QStringLiteral("all"));
    const QCommandLineOption timeOption(QStringLiteral("time"),
                                        QStringLiteral("A time range (any, day, threeDays, ...)."),
                                        QStringLiteral("RANGE"), QStringLiteral("any"));
    const QCommandLineOption hiddenOption(QStringLiteral("include-hidden"),
                                          QStringLiteral("Let hidden sessions into the rows."));
    const QCommandLineOption nowOption(QStringLiteral("now"),
                                       QStringLiteral("The present time, seconds since 1970."),
                                       QStringLiteral("SECONDS"));
    const QCommandLineOption tzOption(QStringLiteral("tz"),
                                      QStringLiteral("The time zone of the day sections."),
                                      QStringLiteral("ZONE"));
    const QCommandLineOption localeOption(QStringLiteral("locale"),
                                          QStringLiteral("The locale of the count line."),
                                          QStringLiteral("NAME"), QStringLiteral("en_US"));
    parser.addOptions(
        {queryOption, sourceOption, timeOption, hiddenOption, nowOption, tzOption, localeOption});
    parser.addPositionalArgument(QStringLiteral("entries"),
                                 QStringLiteral("The JSON file of entries, or - for stdin."));
    // Ends the process itself for --help or an unknown option, so the code below sees only options
    // that were declared.
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return fail(QStringLiteral("give one file of entries (or -)"));

    // The option's default "all" passes through the same conversion as typed text, so no separate
    // case is needed when it is left out. The time range works the same way with "any".
    const std::optional<SearchSourceFilter> source =
        fromString<SearchSourceFilter>(parser.value(sourceOption));
    if (!source)
        return fail(QStringLiteral("unknown source filter: ") + parser.value(sourceOption));
    const std::optional<SearchTimeRange> time =
        fromString<SearchTimeRange>(parser.value(timeOption));
    if (!time)
        return fail(QStringLiteral("unknown time range: ") + parser.value(timeOption));
    // Settled before the entries are read, because each entry's mark depends on it. Without --now
    // the result changes with the clock.
    Date now = Date::now();
    if (parser.isSet(nowOption)) {
        bool ok = false;
        const double seconds = parser.value(nowOption).toDouble(&ok);
        // "nan" and "inf" convert without an error, so finiteness needs its own check.
        if (!ok || !std::isfinite(seconds))
            return fail(QStringLiteral("--now takes a number of seconds"));
        now = Date::fromUnix(seconds);
    }
    QTimeZone zone = QTimeZone::systemTimeZone();
    if (parser.isSet(tzOption)) {
        zone = QTimeZone(parser.value(tzOption).toUtf8());
        // An unknown name gives an invalid zone, not an error, so it has to be tested before the
        // day limits are worked out from it.
        if (!zone.isValid())
            return fail(QStringLiteral("unknown time zone: ") + parser.value(tzOption));
    }
    // Qt does not report an unknown locale name but falls back to the C locale, so a mistyped name
    // changes the count line without a message.
    const QLocale locale(parser.value(localeOption));

    // Unset means that the input could not be read. An empty input is set but holds no bytes, and
    // is reported further down as not being JSON.
    std::optional<QByteArray> bytes;
    if (positional.front() == u"-") {
        QFile in;
        // Standard input is read up to the store's size limit, which also bounds the memory used
        // for piped data.
        if (in.open(stdin, QIODevice::ReadOnly))
            bytes = in.read(StoreFile::maxSize);
    } else {
        bytes = StoreFile::read(positional.front());
    }
    if (!bytes)
        return fail(QStringLiteral("cannot read ") + positional.front());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: ") + error.errorString());
    // A root such as {} is valid JSON and passes the parse check, so the array has to be asked for
    // separately.
    if (!document.isArray())
        return fail(QStringLiteral("the entries must be a JSON array"));

    std::vector<SearchEntry> entries;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The result holds either an entry or a message. The first bad entry ends the run, so a
        // search never covers only part of the list.
        auto read = readEntry(array.at(i), i, now);
        if (auto* message = std::get_if<QString>(&read))
            return fail(*message);
        entries.push_back(std::move(std::get<SearchEntry>(read)));
    }

    const SearchQuery query(parser.value(queryOption), *source, *time, parser.isSet(hiddenOption));
    const SearchResults results = SearchResults::run(query, entries, now, zone);
    // Built from the same time and zone as the search, so the printed section names agree with the
    // day limits used there.
    const SearchSections::Boundaries sections(now, zone);

    QTextStream out(stdout);
    // The count text can be empty, for instance when nothing matches. The line break is still
    // written, so rows always start on the second line.
    out << results.countText(locale, false) << "\n";
    for (const SearchEntry& row : results.rows) {
        QStringList matched;
        // The outer loop runs over the fields, so names come in the fields' own order, not in that
        // of the typed words. One matching term is enough: "bar" matching both folder fields
        // prints "folderName,folderPath".
        for (SearchField field : SearchFields::allCases) {
            for (const std::vector<std::uint8_t>& term : query.termBytes) {
                if (row.haystack.hasPrefix(field, term)) {
                    matched << SearchFields::name(field);
                    // Stops at the first term that fits, or a field matched by two terms would be
                    // named twice.
                    break;
                }
            }
        }
        // The section comes from the last activity. A query without terms matches no field here,
        // so its rows end in "-".
        out << row.session->id << '\t' << toString(sections.of(row.lastActive)) << '\t'
            << (row.showsStart ? "start" : "-") << '\t'
            << (matched.isEmpty() ? QStringLiteral("-") : matched.join(u',')) << "\n";
    }
    return 0;
}
