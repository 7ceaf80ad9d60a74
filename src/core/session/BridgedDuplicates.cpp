/*
 * Folds two records of one piece of work into one, in two passes run one after the other over the
 * whole list. Each pass indexes one side of its pairs by id, copies the list in order while
 * changing the matched records, and last erases the partners it absorbed. The indexes hold
 * pointers into the pass's input, which must stay unchanged until the pass returns.
 */
#include "core/session/BridgedDuplicates.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace purrlot {

namespace {

const QString remoteProvider = QStringLiteral("claude-code-remote");
const QString coworkProvider = QStringLiteral("claude-cowork");

bool anyFrom(const std::vector<Session>& sessions, const QString& provider)
{
    return std::any_of(sessions.begin(), sessions.end(),
                       [&](const Session& s) { return s.providerID == provider; });
}

// The Claude app's copy of a Claude Code session gives its title to the session and goes.
std::vector<Session> mergeAppCopies(const std::vector<Session>& sessions)
{
    if (!anyFrom(sessions, remoteProvider))
        return sessions;
    QHash<QString, const Session*> remoteByID;
    for (const Session& s : sessions) {
        if (s.providerID == remoteProvider && !remoteByID.contains(s.id))
            remoteByID.insert(s.id, &s);
    }
    QSet<QString> matched;
    std::vector<Session> merged;
    merged.reserve(sessions.size());
    for (const Session& s : sessions) {
        if (s.providerID != remoteProvider && s.hostSessionID) {
            if (const Session* remote = remoteByID.value(*s.hostSessionID)) {
                merged.push_back(s.adoptingTitle(remote->title ? remote->title : s.title));
                matched.insert(remote->id);
                continue;
            }
        }
        merged.push_back(s);
    }
    // Erased only after the loop, since a remote record may stand before its session and so be
    // copied before the match is known.
    std::erase_if(merged, [&](const Session& s) {
        return s.providerID == remoteProvider && matched.contains(s.id);
    });
    return merged;
}

// A Cowork task and the session that carries its work id: the task stays, taking the
// partner's title when its own is made up and the partner's read time.
std::vector<Session> mergeCoworkPartners(const std::vector<Session>& sessions)
{
    if (!anyFrom(sessions, coworkProvider))
        return sessions;
    QHash<QString, const Session*> partnerByWorkID;
    for (const Session& s : sessions) {
        if (!s.workSessionID)
            continue;
        // A new key starts as a null pointer, so the first session is taken; after that only a
        // later finish replaces it. Finishes of 100, 160 and 160 keep the second.
        const Session*& partner = partnerByWorkID[*s.workSessionID];
        if (!partner || s.finishedAt() > partner->finishedAt())
            partner = &s;
    }
    QSet<QString> partnerIDs;
    std::vector<Session> merged;
    merged.reserve(sessions.size());
    for (const Session& s : sessions) {
        const Session* partner =
            s.providerID == coworkProvider ? partnerByWorkID.value(s.id) : nullptr;
        if (!partner) {
            merged.push_back(s);
            continue;
        }
        Session task = s;
        if (task.titleIsDerived)
            task = task.adoptingTitle(partner->title ? partner->title : task.title);
        merged.push_back(task.adoptingReadTime(partner->readAt));
        partnerIDs.insert(partner->id);
    }
    // Only the chosen partner goes; others with the same work id stay.
    std::erase_if(merged, [&](const Session& s) {
        return s.workSessionID && partnerIDs.contains(s.id);
    });
    return merged;
}

} // namespace

std::vector<Session> withoutBridgedDuplicates(const std::vector<Session>& sessions)
{
    // App copies go first, so that a title a session takes from its remote record can pass on to
    // the Cowork task.
    return mergeCoworkPartners(mergeAppCopies(sessions));
}

} // namespace purrlot
