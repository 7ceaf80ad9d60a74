#pragma once

#include "core/system/ScriptTerminal.h"
#include "core/system/WindowSystem.h"
#include "core/system/Workspace.h"

#include <QList>
#include <QStringList>
#include <map>
#include <vector>

namespace purrlot::test {

// A desktop a test describes: which schemes and extensions have handlers, which applications
// are installed, which run under which process, which one is in front; every link opened,
// application or program started and beep is recorded.
class FakeWorkspaceForActions final : public Workspace {
public:
    std::map<QString, AppInfo> handlers;       // by URL scheme
    std::map<QString, AppInfo> extensions;     // by file-name extension
    std::map<QString, AppInfo> installed;      // by application id
    std::map<QString, std::int32_t> running;   // application id to process id
    std::map<std::int32_t, AppInfo> processes; // process id to running application
    std::optional<std::int32_t> frontmost;
    bool opensSucceed = true; // what opens and launches answer when they get that far
    // Each open's completion is held here until the test calls it.
    std::vector<std::function<void(bool)>> completions;

    QStringList opened;      // every link opened, fully encoded
    QList<AppInfo> launched; // every application started
    QStringList started;     // every program started: its path and arguments, space-separated
    int beeps = 0;

    std::optional<AppInfo> applicationForURL(const QUrl& url) const override
    {
        return find(handlers, url.scheme());
    }
    std::optional<AppInfo> applicationForExtension(const QString& extension) const override
    {
        return find(extensions, extension);
    }
    std::optional<AppInfo> application(const QString& id) const override
    {
        return find(installed, id);
    }
    std::optional<std::int32_t> runningProcess(const QString& id) const override
    {
        return find(running, id);
    }
    std::optional<std::int32_t> frontmostProcess() const override { return frontmost; }
    std::optional<AppInfo> runningApplication(std::int32_t pid) const override
    {
        return find(processes, pid);
    }
    bool open(const QUrl& url, std::function<void(bool)> done) override
    {
        if (!applicationForURL(url))
            return false;
        opened << url.toString(QUrl::FullyEncoded);
        if (done)
            completions.push_back(std::move(done));
        return opensSucceed;
    }
    bool open(const QUrl& url, const AppInfo&) override
    {
        opened << url.toString(QUrl::FullyEncoded);
        return opensSucceed;
    }
    bool launch(const AppInfo& app) override
    {
        launched.append(app);
        return opensSucceed;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        started << program + u' ' + arguments.join(u' ');
        return opensSucceed;
    }
    void beep() override { ++beeps; }

private:
    template <typename K, typename V>
    static std::optional<V> find(const std::map<K, V>& map, const K& key)
    {
        const auto it = map.find(key);
        return it == map.end() ? std::nullopt : std::optional<V>(it->second);
    }
};

// Windows a test lays out per process, frontmost first; every change is recorded.
class FakeWindowSystem final : public WindowSystem {
public:
    struct Win {
        std::int32_t pid = 0;
        std::optional<QString> title;
        bool minimised = false;
    };
    bool trusted = true;
    std::map<Window, Win> all;  // by window id; a process's windows in id order
    std::vector<Window> raised; // in order
    std::vector<Window> restored;
    std::vector<std::int32_t> activated;
    int permissionRequests = 0;

    bool isTrusted() const override { return trusted; }
    void requestPermission() override { ++permissionRequests; }
    std::vector<Window> windows(std::int32_t pid) const override
    {
        std::vector<Window> found;
        for (const auto& [id, win] : all) {
            if (win.pid == pid)
                found.push_back(id);
        }
        return found;
    }
    std::optional<QString> title(Window window) const override
    {
        const auto it = all.find(window);
        return it == all.end() ? std::nullopt : it->second.title;
    }
    bool isMinimised(Window window) const override
    {
        const auto it = all.find(window);
        return it != all.end() && it->second.minimised;
    }
    void unminimise(Window window) override
    {
        restored.push_back(window);
        all[window].minimised = false;
    }
    void raise(Window window) override { raised.push_back(window); }
    bool activate(std::int32_t pid) override
    {
        activated.push_back(pid);
        return !windows(pid).empty();
    }
    // Nothing touched a window or an application.
    bool untouched() const { return raised.empty() && restored.empty() && activated.empty(); }
};

// A terminal that records the scripts it was asked to run.
class FakeScriptTerminal final : public ScriptTerminal {
public:
    bool available = true;
    QStringList ran;
    bool run(const QString& scriptPath) override
    {
        if (!available)
            return false;
        ran << scriptPath;
        return true;
    }
};

} // namespace purrlot::test
