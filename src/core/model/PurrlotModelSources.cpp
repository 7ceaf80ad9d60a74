// The program's list of sources and its one model.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/ClaudeAppSources.h"
#include "core/claudecode/ClaudeCodeProvider.h"
#include "core/model/PurrlotModel.h"


namespace purrlot {

PurrlotModel::Providers PurrlotModel::allProviders(const AppPaths& paths,
                                                   const SourceServices& services)
{
    ClaudeCodeProvider::Options options;
    options.recordsHostIDs = true;
    options.workspace = services.workspace;
    options.reveal = services.reveal;
    auto claudeCode = std::make_shared<ClaudeCodeProvider>(
        paths,
        ClaudeCodeProvider::standard(*services.processes, *services.settings, *services.clock,
                                     services.threadOfProcess),
        options);

    const QString indexedDB = ClaudeAppCache::indexedDBRoot(paths);
    const QString localStorage = ClaudeAppCache::localStorageRoot(paths);
    const QString coworkFile = CoworkMemory::file(paths);
    auto memory = std::make_shared<CoworkMemory>(CoworkMemory::load(coworkFile), coworkFile);

    return {
        claudeCode,
        std::make_shared<CodeProvider>(indexedDB),
        std::make_shared<CoworkProvider>(localStorage, memory),
        std::make_shared<ConversationProvider>(ConversationProvider::Kind::design, indexedDB),
        std::make_shared<ConversationProvider>(ConversationProvider::Kind::chat, indexedDB),
    };
}

} // namespace purrlot
