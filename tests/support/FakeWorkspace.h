/*
 * Answers application queries from the tables and records requests instead of acting on them.
 * Opening a link by its scheme goes through the same handler lookup that callers can query, while
 * opening with a named application or launching one skips any lookup.
 */
#pragma once

#include "Workspace.h"

#include <QHash>
#include <QList>
#include <QUrl>
#include <map>

namespace purrlot::test {

// A desktop a test fills by hand: which schemes have handlers, which applications are
// installed and running; every link opened and application started is recorded.
class FakeWorkspace final : public Workspace {
public:
    QHash<QString, AppInfo> schemeHandlers;    // by URL scheme
    QHash<QString, AppInfo> extensionHandlers; // by file name extension
    QHash<QString, AppInfo> installed;         // by id
    std::map<QString, std::int32_t> running;   // by id
    std::optional<std::int32_t> frontmost;
    bool opens = true; // what open() and launch() answer when they get that far

    QList<QUrl> opened;
    QList<QPair<QUrl, AppInfo>> openedWith;
    QList<AppInfo> launched;
    int beeps = 0;

    std::optional<AppInfo> applicationForURL(const QUrl& url) const override
    {
        // QUrl holds schemes in lower case, so the keys of `schemeHandlers` must be lower case to
        // match.
        const auto it = schemeHandlers.constFind(url.scheme());
        return it == schemeHandlers.constEnd() ? std::nullopt : std::optional<AppInfo>(*it);
    }
    std::optional<AppInfo> applicationForExtension(const QString& extension) const override
    {
        // Matched exactly as passed, letter case included.
        const auto it = extensionHandlers.constFind(extension);
        return it == extensionHandlers.constEnd() ? std::nullopt : std::optional<AppInfo>(*it);
    }
    std::optional<AppInfo> application(const QString& id) const override
    {
        const auto it = installed.constFind(id);
        return it == installed.constEnd() ? std::nullopt : std::optional<AppInfo>(*it);
    }
    std::optional<std::int32_t> runningProcess(const QString& id) const override
    {
        const auto it = running.find(id);
        return it == running.end() ? std::nullopt : std::optional<std::int32_t>(it->second);
    }
    std::optional<std::int32_t> frontmostProcess() const override { return frontmost; }
    std::optional<AppInfo> runningApplication(std::int32_t pid) const override
    {
        // A search by value in id order: if two ids share a pid, the first id wins.
        for (const auto& [id, runningPid] : running) {
            // An application running but not in `installed` is still reported, with its id filling
            // the first two fields.
            if (runningPid == pid)
                return application(id).value_or(AppInfo{id, id, {}});
        }
        return std::nullopt;
    }

    bool open(const QUrl& url, std::function<void(bool)> done = {}) override
    {
        // A link without a handler is neither recorded nor reported to `done`; the false result is
        // the only sign.
        if (!applicationForURL(url))
            return false;
        opened.append(url);
        // Called before open() returns, with the same answer, so a caller must be ready for its
        // callback to run inside the call.
        if (done)
            done(opens);
        return opens;
    }
    bool open(const QUrl& url, const AppInfo& app) override
    {
        // Recorded even when `opens` is false, and kept apart from `opened`.
        openedWith.append({url, app});
        return opens;
    }
    bool launch(const AppInfo& app) override
    {
        launched.append(app);
        return opens;
    }
    void beep() override { ++beeps; }
};

} // namespace purrlot::test
