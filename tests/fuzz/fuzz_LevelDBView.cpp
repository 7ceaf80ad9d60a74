#include "core/claudeapp/LevelDBView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using purrlot::LevelDBView;

namespace {

// The current entries are one per key, in key order, each the value of a record of its key.
void checkCurrent(const std::vector<LevelDBView::Record>& records)
{
    const std::vector<LevelDBView::Entry> entries = LevelDBView::current(records);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (!(entries[i - 1].key < entries[i].key)) {
            std::abort();
        }
    }
    if (entries.size() > records.size()) {
        std::abort();
    }
}

void write(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes.data(), bytes.size());
    }
}

} // namespace

// The input read as a log, a table and a MANIFEST, then as a database folder: its parts,
// split at "|||", become CURRENT's MANIFEST, a log and a table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto& records : {LevelDBView::logRecords(bytes), LevelDBView::tableRecords(bytes)}) {
        for (const LevelDBView::Record& record : records) {
            if (record.key.size() > bytes.size()) {
                std::abort();
            }
        }
        checkCurrent(records);
    }
    (void)LevelDBView::manifest(bytes);

    static QTemporaryDir dir;
    const QString folder = dir.path();
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile::remove(folder + u'/' + name);
    }
    const QList<QByteArrayView> parts = [&] {
        QList<QByteArrayView> out;
        qsizetype from = 0;
        while (out.size() < 2) {
            const qsizetype at = bytes.indexOf("|||", from);
            if (at < 0) {
                break;
            }
            out.append(bytes.sliced(from, at - from));
            from = at + 3;
        }
        out.append(bytes.sliced(from));
        return out;
    }();
    write(folder + QStringLiteral("/CURRENT"), "MANIFEST-000001\n");
    write(folder + QStringLiteral("/MANIFEST-000001"), parts[0]);
    write(folder + QStringLiteral("/000002.log"), parts.value(1, bytes));
    write(folder + QStringLiteral("/000003.ldb"), parts.value(2, bytes));
    LevelDBView::Reader reader;
    const auto view = reader.read(folder);
    if (reader.read(folder) != view) {
        std::abort(); // unchanged files give the same view
    }
    return 0;
}
