#pragma once

#include <QString>
#include <optional>

// What the program knows about T3 Code, the desktop application that runs Claude Code
// sessions in its own threads.
namespace purrlot::T3Code {

// The registry and transcript entry point of the sessions T3 Code started.
inline constexpr char16_t entrypoint[] = u"t3-code";
// Names and folder names of the runs T3 Code makes to name its threads.
inline constexpr char16_t titleRunPrefix[] = u"t3code-claude-title-";

// True for the runs T3 Code makes for itself (naming threads, working in its own folder
// ~/.t3), which are not the user's work.
bool isOwnRun(const std::optional<QString>& entrypoint, const std::optional<QString>& name,
              const std::optional<QString>& folder, const QString& home);

} // namespace purrlot::T3Code
