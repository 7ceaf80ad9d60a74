// libFuzzer target for the readers of Claude Code's transcript and registry bytes: the line
// scanners, the head and tail parsers, the cut-line scan, the title scan, the activity walk
// and the timestamp parser. None may crash, hang or read outside the bytes given.
#include "core/base/IsoTimestamp.h"
#include "core/claudecode/ClaudeCodeRecord.h"
#include "core/claudecode/ClaudeCodeTranscript.h"
#include "core/claudecode/TranscriptActivity.h"
#include "core/claudecode/TranscriptHeadTail.h"
#include "core/claudecode/TranscriptLine.h"
#include "core/claudecode/TranscriptLines.h"
#include "core/claudecode/TranscriptTitles.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace purrlot;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input, so that reading one byte past it is caught.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArrayView view(bytes);

    // A bounded look at the type either leaves it open or gives the whole line's answer.
    const TranscriptLines::QuickType whole = TranscriptLines::quickTypeWithin(view, view.size());
    for (const qsizetype limit : {qsizetype(0), qsizetype(size / 2), qsizetype(size / 3)}) {
        const TranscriptLines::QuickType within = TranscriptLines::quickTypeWithin(view, limit);
        if (within.settled && within.type != whole.type)
            std::abort();
    }

    // The byte pass must give the parser's answer for every line it vouches for.
    TranscriptLine line;
    const bool isObject = line.read(view);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const bool parserObject = error.error == QJsonParseError::NoError && document.isObject();
    if (isObject != parserObject)
        std::abort();
    if (isObject && line.scanned()) {
        // The type read from the members is the one a look at the bytes finds.
        if (line.compactType() != whole.type)
            std::abort();
        const QJsonObject parsed = document.object();
        if (line.size() != parsed.size())
            std::abort();
        for (auto it = parsed.begin(); it != parsed.end(); ++it) {
            const QByteArray key = it.key().toLatin1();
            if (it.key() != QLatin1StringView(key))
                continue; // only Latin-1 names can be asked for
            if (line.value(QLatin1StringView(key)) != it.value())
                std::abort();
        }
    }
    if (const std::optional<QJsonObject> line = TranscriptLines::parse(view)) {
        QStringList folders;
        std::optional<QString> branch, entrypoint;
        TranscriptLines::note(*line, folders, branch, entrypoint);
        TranscriptLines::prompt(line->value(QLatin1String("message")));
        TranscriptLines::isScheduledTrigger(*line);
    }

    for (const bool edge : {false, true}) {
        TranscriptHeadTail::parseHead(view, edge);
        TranscriptHeadTail::parseTail(view, edge);
    }
    TranscriptHead head;
    TranscriptHeadTail::tolerantScan(view, head);

    TranscriptActivity::lastTimestamp(view);
    TranscriptTitles::Found found;
    TranscriptTitles::scan(view, found);
    // Places found over a part of the bytes stand for a look over that part.
    TranscriptTitles::Places places;
    const QByteArrayView part = view.sliced(qsizetype(size / 3), qsizetype(size / 3));
    places.lookedOver(part);
    for (qsizetype at = part.indexOf("-title\""); at >= 0; at = part.indexOf("-title\"", at + 1))
        places.place(part.data() + at);
    TranscriptTitles::Found withPlaces;
    TranscriptTitles::scan(view, withPlaces, places);
    if (withPlaces != found)
        std::abort();
    ClaudeCodeRecord::decode(bytes);

    const QString text = QString::fromUtf8(bytes);
    TranscriptLines::cleanPrompt(text);
    TranscriptLines::unescape(text);
    // A value's prompt read from a start of its bytes is the one its whole text gives.
    qsizetype valueEnd = 0;
    while (valueEnd < view.size() && view[valueEnd] != '"')
        valueEnd += view[valueEnd] == '\\' ? 2 : 1;
    const QString valueText = QString::fromUtf8(view.first(std::min(valueEnd, view.size())));
    if (TranscriptLines::promptOfValue(view) !=
        TranscriptLines::cleanPrompt(TranscriptLines::unescape(valueText)))
        std::abort();
    TranscriptLines::value(u"cwd", text);
    const QStringList patterns{QStringLiteral("\"text\":\""), QStringLiteral("\"content\":\"")};
    for (qsizetype from = 0;;) {
        const auto value = TranscriptLines::firstStringValue(patterns, text, from);
        if (!value || value->end <= from)
            break;
        from = value->end;
    }
    IsoTimestamp::parse(text);
    ClaudeCodeTranscript::projectSlug(text);
    ClaudeCodeRecord::isRegistryFileName(text);
    return 0;
}
