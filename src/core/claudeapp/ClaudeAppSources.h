#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Date.h"
#include "core/session/SessionProvider.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

// The Cowork source of the Claude desktop app. Its reader is not built yet: until it is, the
// source is in the list under its id and name, can be switched on and off, and reports no
// session.
namespace purrlot {

// What the Cowork source remembers of the tasks it has seen, kept in cowork.json.
class CoworkMemory {
public:
    struct Known {
        QString rawStatus;
        Date firstSeen;
        Date lastChange;
        std::optional<QString> title;
        std::optional<QString> device;
        std::optional<bool> archived;
        bool operator==(const Known&) const = default;
    };
    using Map = QHash<QString, Known>;

    CoworkMemory(Map known, QString file) : m_known(std::move(known)), m_file(std::move(file)) {}

    // cowork.json's tasks; empty when the file is missing or any entry does not decode.
    static Map load(const QString& file);
    static QString file(const AppPaths& paths)
    {
        return paths.storeFile(QStringLiteral("cowork.json"));
    }

    const Map& known() const { return m_known; }
    const QString& fileName() const { return m_file; }

private:
    Map m_known;
    QString m_file;
};

// The Claude app's Cowork tasks.
class CoworkProvider final : public SessionProvider {
public:
    CoworkProvider(QString storageFolder, std::shared_ptr<CoworkMemory> memory)
        : m_storage(std::move(storageFolder)), m_memory(std::move(memory))
    {
    }
    QString id() const override { return QStringLiteral("claude-cowork"); }
    QString name() const override { return QStringLiteral("Claude Cowork"); }
    ProviderSnapshot read() override { return {{}, true}; }
    const CoworkMemory& memory() const { return *m_memory; }

private:
    QString m_storage; // the app's Local Storage folder
    std::shared_ptr<CoworkMemory> m_memory;
};

} // namespace purrlot
