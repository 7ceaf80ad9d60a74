#pragma once

#include "core/session/SourceWindow.h"

#include <QString>

namespace purrlot {

// Why the board has no tiles, with the short title and advice the empty board shows.
class EmptyBoard {
public:
    enum class Kind { quiet, sourcesOff, allHidden };

    static EmptyBoard quiet(SourceWindow window) { return EmptyBoard(Kind::quiet, window); }
    static EmptyBoard sourcesOff() { return EmptyBoard(Kind::sourcesOff); }
    static EmptyBoard allHidden() { return EmptyBoard(Kind::allHidden); }

    static EmptyBoard reason(bool anySourceOn, bool hiddenOnly, SourceWindow window);

    Kind kind() const { return m_kind; }
    // The window of a quiet board.
    SourceWindow window() const { return m_window; }

    QString title() const;
    QString detail() const;
    // The detail with the words of each phrase held together by no-break spaces, so that a
    // narrow board breaks it between phrases ("Nothing" / "in the last 24 hours"), never
    // inside one.
    QString detailByPhrase() const;

    bool operator==(const EmptyBoard&) const = default;

private:
    explicit EmptyBoard(Kind kind, SourceWindow window = SourceWindow::day)
        : m_kind(kind), m_window(kind == Kind::quiet ? window : SourceWindow::day)
    {
    }

    Kind m_kind;
    SourceWindow m_window;
};

} // namespace purrlot
