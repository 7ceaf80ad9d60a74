/*
 * Maps a session to one search source, and each source to its label, symbol and provider id. The
 * provider id decides first; a Claude Code session then goes by its entrypoint, and the host
 * counts only when neither has settled it. The way back is coarser: five sources share one
 * provider id, so that id alone can't tell them apart.
 */
#include "core/search/SearchSource.h"

namespace purrlot {

namespace SearchSources {

QString label(SearchSource source)
{
    switch (source) {
    case SearchSource::terminal:
        return QStringLiteral("Terminal");
    case SearchSource::vsCode:
        return QStringLiteral("VS Code");
    case SearchSource::agentSDK:
        return QStringLiteral("Agent SDK");
    case SearchSource::t3Code:
        return QStringLiteral("T3 Code");
    case SearchSource::codeLocal:
    case SearchSource::codeTab:
        return QStringLiteral("Code");
    case SearchSource::cowork:
        return QStringLiteral("Cowork");
    case SearchSource::design:
        return QStringLiteral("Design");
    // Leaves the switch for the final return, which a value outside the enum would reach as well.
    case SearchSource::chat:
        break;
    }
    return QStringLiteral("Chat");
}

QString symbol(SearchSource source)
{
    switch (source) {
    case SearchSource::terminal:
    case SearchSource::agentSDK:
        return QStringLiteral("terminal");
    case SearchSource::vsCode:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case SearchSource::t3Code:
        return QStringLiteral("sidebar.left");
    case SearchSource::codeLocal:
        return QStringLiteral("macwindow");
    case SearchSource::codeTab:
        return QStringLiteral("cloud");
    case SearchSource::cowork:
        return QStringLiteral("briefcase");
    case SearchSource::design:
        return QStringLiteral("paintpalette");
    case SearchSource::chat:
        break;
    }
    return QStringLiteral("bubble.left");
}

QString providerID(SearchSource source)
{
    switch (source) {
    case SearchSource::terminal:
    case SearchSource::vsCode:
    case SearchSource::agentSDK:
    case SearchSource::t3Code:
    // Although it runs under the Claude app's Code label, this source belongs to the Claude Code
    // provider, so isClaudeCode is true for it and false for `codeTab`.
    case SearchSource::codeLocal:
        return QStringLiteral("claude-code");
    case SearchSource::codeTab:
        return QStringLiteral("claude-code-remote");
    case SearchSource::cowork:
        return QStringLiteral("claude-cowork");
    case SearchSource::design:
        return QStringLiteral("claude-design");
    case SearchSource::chat:
        break;
    }
    return QStringLiteral("claude-chat");
}

bool isClaudeCode(SearchSource source)
{
    return providerID(source) == u"claude-code";
}

SearchSource of(QStringView providerID, const std::optional<QString>& entrypoint, SessionHost host)
{
    if (providerID == u"claude-code-remote")
        return SearchSource::codeTab;
    if (providerID == u"claude-cowork")
        return SearchSource::cowork;
    if (providerID == u"claude-design")
        return SearchSource::design;
    if (providerID == u"claude-chat")
        return SearchSource::chat;
    const bool claudeCode = providerID == u"claude-code";
    // An entrypoint that is present settles the matter without a look at the host, even when it is
    // unknown: that counts as terminal.
    if (claudeCode && entrypoint) {
        const QString& e = *entrypoint;
        if (e == u"claude-vscode")
            return SearchSource::vsCode;
        if (e == u"claude-desktop")
            return SearchSource::codeLocal;
        if (e == u"cli")
            return SearchSource::terminal;
        if (e == u"t3-code")
            return SearchSource::t3Code;
        // A prefix test, unlike the exact ones above: `sdk` alone and `sdk-py` both match.
        if (e.startsWith(u"sdk"))
            return SearchSource::agentSDK;
        return SearchSource::terminal;
    }
    // Reached by Claude Code sessions without an entrypoint and by provider ids not matched above.
    switch (host) {
    case SessionHost::vsCode:
        return SearchSource::vsCode;
    case SessionHost::desktop:
        // A desktop host means local code only for Claude Code; under an unrecognised provider it
        // counts as chat.
        return claudeCode ? SearchSource::codeLocal : SearchSource::chat;
    case SessionHost::t3Code:
        return SearchSource::t3Code;
    case SessionHost::terminal:
    case SessionHost::other:
        break;
    }
    return SearchSource::terminal;
}

} // namespace SearchSources

} // namespace purrlot
