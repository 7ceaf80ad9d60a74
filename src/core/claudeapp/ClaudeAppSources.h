#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Date.h"
#include "core/claudeapp/CoworkMemory.h"
#include "core/session/SessionProvider.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

// The Cowork source of the Claude desktop app. Its reader is not built yet: until it is, the
// source is in the list under its id and name, can be switched on and off, and reports no
// session.
namespace purrlot {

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
