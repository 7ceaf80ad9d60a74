// claudeappdump [--strings | --log] DIR
//
// For a Claude desktop app data folder (~/.config/Claude), lists the IndexedDB files the
// cache would take, each with the format it was unpacked as and its unpacked size, then
// prints what it finds in them, one JSON value per line:
//   (default)   every V8 value that decodes, objects with their keys in stored order, dates
//               as ISO text, maps as their flattened key/value arrays, undefined as null;
//   --strings   the lenient scanner's strings;
//   --log       for every LevelDB log below DIR, the values of its puts: the V8 value when
//               one decodes, else a Local Storage string (prefix 0 UTF-16, 1 Latin-1),
//               null for a reference to a blob file.
// Header lines begin with "#". Reads only; writes nothing.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/LevelDBLog.h"
#include "core/claudeapp/V8Reader.h"
#include "core/claudeapp/V8Strings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <cmath>
#include <cstdio>

using namespace purrlot;

namespace {

void appendString(QByteArray& out, const QString& text)
{
    out.append('"');
    for (const char c : text.toUtf8()) {
        // Plain char may be signed. Without the cast the bytes of a non-ASCII letter would be
        // negative, count as below 0x20 and be escaped one by one.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\').append(c);
        } else if (u < 0x20) {
            out.append(QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0'));
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

// Appends one value and calls itself for members and elements. The kind is checked before each
// accessor's result is dereferenced, so every case may only use the accessor that belongs to its
// kind.
void appendJson(QByteArray& out, const V8Value& value)
{
    switch (value.kind()) {
    case V8Value::Kind::string:
        appendString(out, *value.text());
        return;
    case V8Value::Kind::number: {
        const double number = *value.numberValue();
        // JSON has no form for NaN or infinity, so they become null. Other numbers take the
        // shortest digits that read back as the same double.
        out.append(std::isfinite(number)
                       ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest)
                       : QByteArray("null"));
        return;
    }
    case V8Value::Kind::integer:
        out.append(QByteArray::number(*value.integerValue()));
        return;
    case V8Value::Kind::boolean:
        out.append(value.isTrue() ? "true" : "false");
        return;
    case V8Value::Kind::date: {
        // Rounds because seconds held as a double can land just under a whole millisecond: 1.005 *
        // 1000 gives 1004.9999999999999, which the cast alone would cut to 1004.
        const double millis = std::round(value.dateValue()->toUnix() * 1000.0);
        appendString(
            out,
            QDateTime::fromMSecsSinceEpoch(qint64(millis), Qt::UTC).toString(Qt::ISODateWithMs));
        return;
    }
    case V8Value::Kind::object: {
        out.append('{');
        bool first = true;
        // Members are written in the order they come, with no sorting or merging, so a key that
        // occurs twice is printed twice.
        for (const auto& member : *value.fields()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            appendString(out, member.key);
            out.append(':');
            appendJson(out, member.value);
        }
        out.append('}');
        return;
    }
    case V8Value::Kind::array: {
        out.append('[');
        bool first = true;
        for (const auto& element : *value.elements()) {
            if (!first) {
                out.append(',');
            }
            first = false;
            appendJson(out, element);
        }
        out.append(']');
        return;
    }
    // A reference is printed as its number and not followed, so a value that refers back to itself
    // cannot cause endless recursion.
    case V8Value::Kind::reference:
        out.append("{\"$ref\":" + QByteArray::number(*value.referenceID()) + "}");
        return;
    // An opaque value also prints as null, so the output does not tell these three kinds apart.
    case V8Value::Kind::null:
    case V8Value::Kind::undefined:
    case V8Value::Kind::opaque:
        out.append("null");
        return;
    }
}

void printLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

void printValue(const V8Value& value)
{
    QByteArray line;
    appendJson(line, value);
    printLine(line);
}

// Every value that decodes where V8's header is followed by an object.
void printValues(const QByteArray& data)
{
    // Moves through the data from header to header. The search runs on a slice, so its result is
    // relative and has to be added to the current position: from 100 and a start of 20 give 120.
    qsizetype from = 0;
    while (from < data.size()) {
        const auto start = V8Reader::payloadStart(QByteArrayView(data).sliced(from));
        if (!start) {
            return;
        }
        const qsizetype at = from + *start;
        V8Reader reader(data, at);
        const auto value = reader.readValue(0);
        if (value.ok()) {
            printValue(value.value());
            // Continues after the whole value, so objects nested in it are not printed again on
            // their own.
            from = reader.index();
        } else {
            // After a failure the search resumes one byte before the failed payload, not where the
            // reader gave up. A later header inside the bytes the reader went through can then
            // still be found.
            from = at - 1;
        }
    }
}

// Prints a header line for each log, then one line for each value. An unreadable log counts as one
// with 0 values, and the run goes on.
int dumpLogs(const QString& dir)
{
    QStringList logs;
    QDirIterator it(dir, {QStringLiteral("*.log")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        logs.append(it.next());
    }
    // The directory iterator promises no order, so the paths are sorted to keep the output the
    // same between runs.
    logs.sort();
    for (const QString& log : logs) {
        const auto bytes = ClaudeAppCache::readFile(log);
        const auto values = bytes ? LevelDBLog::values(*bytes) : std::vector<QByteArray>{};
        printLine("# " + QDir(dir).relativeFilePath(log).toUtf8() + "\tlog\t" +
                  QByteArray::number(qsizetype(values.size())) + " values");
        for (const QByteArray& stored : values) {
            const QByteArray unpacked = ClaudeAppCache::unpackValue(stored);
            if (unpacked.isEmpty()) {
                printLine("null"); // a reference to a blob file
                continue;
            }
            // The V8 form is tried first, and the value is treated as prefixed text only when that
            // fails.
            const auto value = V8Reader::document(unpacked);
            if (value.ok()) {
                printValue(value.value());
                continue;
            }
            QByteArray line;
            // The prefix is looked for in the stored bytes, not the unpacked ones. The bytes 01 68
            // 69 give "hi".
            if (stored.startsWith('\x01')) {
                appendString(line, QString::fromLatin1(stored.sliced(1)));
            } else if (stored.startsWith('\x00') && stored.size() % 2 == 1) {
                // One prefix byte and two bytes per unit make an odd size, so 5 bytes hold 2
                // units. Each unit has its low byte first: 41 00 is U+0041, the letter A. The
                // quint8 casts keep a byte above 0x7f from spreading its sign into the high half.
                const QByteArray units = stored.sliced(1);
                QString text(units.size() / 2, Qt::Uninitialized);
                for (qsizetype i = 0; i < text.size(); ++i) {
                    text[i] =
                        QChar(char16_t(quint8(units[2 * i]) | (quint8(units[2 * i + 1]) << 8)));
                }
                appendString(line, text);
            } else {
                line = "null";
            }
            printLine(line);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The switches are removed first, so they may stand before or after the folder, and exactly
    // one argument has to remain. Wrong usage gives exit code 2, a path that is not a folder gives
    // 1.
    QStringList args = app.arguments().mid(1);
    const bool strings = args.removeAll(QStringLiteral("--strings")) > 0;
    const bool logs = args.removeAll(QStringLiteral("--log")) > 0;
    if (args.size() != 1 || (strings && logs)) {
        std::fprintf(stderr, "usage: claudeappdump [--strings | --log] CLAUDE_DATA_FOLDER\n");
        return 2;
    }
    const QString dir = QDir(args[0]).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        std::fprintf(stderr, "claudeappdump: %s is not a folder\n", qPrintable(dir));
        return 1;
    }
    if (logs) {
        return dumpLogs(dir);
    }

    // The default and --strings modes unpack every candidate first and print all the header lines,
    // then print the contents in the same order. An unreadable file gets a header line but no
    // contents, and does not change the exit code.
    ClaudeAppCache::Decompressed cache;
    std::vector<QByteArray> contents;
    for (const QString& folder :
         ClaudeAppCache::searchDirectories(dir + QStringLiteral("/IndexedDB"))) {
        for (const QString& file : ClaudeAppCache::candidates(folder)) {
            const auto unpacked = cache.stamped(file);
            if (!unpacked) {
                printLine("# " + QDir(dir).relativeFilePath(file).toUtf8() + "\tunreadable\t0");
                continue;
            }
            printLine("# " + QDir(dir).relativeFilePath(file).toUtf8() + '\t' +
                      toString(unpacked->format).toUtf8() + '\t' +
                      QByteArray::number(unpacked->data.size()));
            contents.push_back(unpacked->data);
        }
    }
    for (const QByteArray& data : contents) {
        if (!strings) {
            printValues(data);
            continue;
        }
        // A token is turned into text with the data it was scanned from, so the two have to stay
        // together.
        for (const auto& token : V8Strings::scan(data)) {
            QByteArray line;
            appendString(line, token.text(data));
            printLine(line);
        }
    }
    return 0;
}
