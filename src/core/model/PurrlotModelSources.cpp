// The program's list of sources and its one model.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/CodeProvider.h"
#include "core/claudeapp/ConversationProvider.h"
#include "core/claudeapp/CoworkProvider.h"
#include "core/claudecode/ClaudeCodeProvider.h"
#include "core/model/PurrlotModel.h"
#include "core/session/SourceWindow.h"

namespace purrlot {

// Builds the providers and wires them to the services. The processes, settings and clock pointers
// are dereferenced here, so they must not be null.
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
    auto memory =
        std::make_shared<CoworkMemory>(CoworkMemory::load(CoworkMemory::defaultFile(paths)));
    // The pointers are copied into locals so that the lambdas below capture them by value and hold
    // no reference to the services argument, which may be gone once this call returns. The
    // settings and the clock themselves must outlive the providers.
    const Settings* settings = services.settings;
    const Clock* clock = services.clock;
    CoworkProvider::Options cowork;
    cowork.blobDirectory = CoworkCatalogue::blobDirectory(paths);
    cowork.now = [clock] { return clock->now(); };
    // The window is read from the settings on each call, so a changed setting takes effect without
    // building the providers again.
    cowork.window = [settings] { return SourceWindows::current(*settings); };
    cowork.openInClaude = services.openInClaude;
    cowork.reveal = services.reveal;

    // Works out the limit afresh on each call from the current window and the current time. A
    // value computed once here would stay fixed while the clock moves on. The code and
    // conversation options each get a copy of this lambda.
    const auto cutoff = [settings, clock] {
        return SourceWindows::cutoff(SourceWindows::current(*settings), clock->now());
    };
    CodeProvider::Options code;
    code.cutoff = cutoff;
    code.askClaude = services.askClaude;
    code.reveal = services.reveal;
    ConversationProvider::Options conversation;
    conversation.cutoff = cutoff;
    conversation.now = [clock] { return clock->now(); };
    conversation.askClaude = services.askClaude;
    conversation.reveal = services.reveal;
    // Design and chats are two views of one list: one cache reads it for both.
    const auto conversations = ConversationProvider::makeCache(indexedDB);

    // The last two entries are the same class, told apart by their kind, and both are given the
    // one conversations cache. Creating a cache for each would give up the shared reading.
    return {
        claudeCode,
        std::make_shared<CodeProvider>(indexedDB, code),
        std::make_shared<CoworkProvider>(localStorage, memory, cowork),
        std::make_shared<ConversationProvider>(ConversationProvider::Kind::design, indexedDB,
                                               conversation, conversations),
        std::make_shared<ConversationProvider>(ConversationProvider::Kind::chat, indexedDB,
                                               conversation, conversations),
    };
}

} // namespace purrlot
