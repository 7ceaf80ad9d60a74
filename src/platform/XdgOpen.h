#pragma once

#include "Workspace.h"

namespace purrlot {

// Links handed to the desktop's handlers the freedesktop way: `xdg-mime query default
// x-scheme-handler/<scheme>` says whether an installed application handles a scheme, and
// `xdg-open` opens the link, each run with an argument list, never through a shell. A link is
// opened only when a handler exists, because xdg-open falls back to a web browser.
// Running applications are known only by their process; the rest of the desktop is not
// answered here (no application by id, nothing in front, no alert sound).
class XdgOpen : public Workspace {
public:
    std::optional<AppInfo> applicationForURL(const QUrl& url) const override;
    std::optional<AppInfo> applicationForExtension(const QString& extension) const override;
    std::optional<AppInfo> application(const QString& id) const override;
    std::optional<std::int32_t> runningProcess(const QString& id) const override;
    std::optional<std::int32_t> frontmostProcess() const override;
    std::optional<AppInfo> runningApplication(std::int32_t pid) const override;

    bool open(const QUrl& url, std::function<void(bool)> opened = {}) override;
    bool open(const QUrl& url, const AppInfo& app) override;
    bool launch(const AppInfo& app) override;
    void beep() override;

    // The desktop entry file of an id in the data folders ($XDG_DATA_HOME, $XDG_DATA_DIRS),
    // or empty.
    static QString desktopEntry(const QString& desktopID);
};

} // namespace purrlot
