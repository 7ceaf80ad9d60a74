// libFuzzer target for the diagnostic report's own readers: the cache-file section (each
// file's format, markers and parse, and the shape of a parsed one), the IndexedDB log section
// and the Claude Code registry lines. The input is written as a Claude app log file, a blob
// file and a registry record of a folder tree of the fuzzer's own, then every section is
// made; its stored value (or JSON tree as one) also goes through the shape blocks directly.
// Any bytes give lines, never a crash, a hang or a write outside the tree.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/V8Reader.h"
#include "core/report/DiagnosticReport.h"
#include "core/report/Outcomes.h"
#include "core/report/Writer.h"
#include "fuzz/JsonToV8.h"
#include "support/FakeProcessTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <set>

using namespace purrlot;

namespace {

struct Tree {
    QTemporaryDir dir;
    QString home;
    QString root; // the Claude app's IndexedDB folder
    QString log;
    QString blob;
    QString record;

    Tree()
    {
        home = dir.path();
        root = home + QStringLiteral("/IndexedDB");
        const auto folders = ClaudeAppCache::searchDirectories(root);
        QDir().mkpath(folders[0] + QStringLiteral("/1/00"));
        QDir().mkpath(folders[1]);
        QDir().mkpath(home + QStringLiteral("/.claude/sessions"));
        blob = folders[0] + QStringLiteral("/1/00/1");
        log = folders[1] + QStringLiteral("/000003.log");
        record = home + QStringLiteral("/.claude/sessions/4242.json");
    }
};

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void shapes(const QByteArray& stored, DiagnosticReport::Writer& writer)
{
    const auto document = V8Reader::document(stored);
    if (!document.ok())
        return;
    const DiagnosticReport::Objects objects = document.value().allObjects();
    DiagnosticReport::schemaBlocks(objects, writer);
    std::set<QString> paths;
    DiagnosticReport::collectPaths(document.value(), QString(), 0, paths);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static Tree tree;
    write(tree.log, bytes);
    write(tree.blob, bytes);
    write(tree.record, bytes);

    DiagnosticReport::Writer writer;
    writer.now = Date::fromUnix(1.8e9);
    const DiagnosticReport::Outcomes outcomes(DiagnosticReport::Facts{}, Date::fromUnix(1.7e9));
    const test::FakeProcessTable processes;
    DiagnosticReport::caches(tree.root, writer);
    DiagnosticReport::log(tree.root, writer);
    DiagnosticReport::claudeCode(tree.home, outcomes, processes, writer);
    DiagnosticReport::format(tree.log);

    shapes(bytes, writer);
    if (const std::optional<QByteArray> stored = fuzz::storedFromJson(bytes))
        shapes(*stored, writer);
    return 0;
}
