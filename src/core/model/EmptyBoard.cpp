#include "core/model/EmptyBoard.h"

namespace purrlot {

EmptyBoard EmptyBoard::reason(bool anySourceOn, bool hiddenOnly, SourceWindow window)
{
    if (!anySourceOn)
        return sourcesOff();
    if (hiddenOnly)
        return allHidden();
    return quiet(window);
}

QString EmptyBoard::title() const
{
    switch (m_kind) {
    case Kind::quiet:
        return QStringLiteral("All quiet");
    case Kind::sourcesOff:
        return QStringLiteral("Sources off");
    case Kind::allHidden:
        break;
    }
    return QStringLiteral("All hidden");
}

QString EmptyBoard::detail() const
{
    switch (m_kind) {
    case Kind::quiet:
        switch (m_window) {
        case SourceWindow::day:
            return QStringLiteral("Nothing in the last 24 hours");
        case SourceWindow::threeDays:
            return QStringLiteral("Nothing in the last 3 days");
        case SourceWindow::week:
            return QStringLiteral("Nothing in the last week");
        case SourceWindow::everything:
            return QStringLiteral("Nothing to show yet");
        }
        break;
    case Kind::sourcesOff:
        return QStringLiteral("Turn one on in Settings");
    case Kind::allHidden:
        return QStringLiteral("Right-click to bring them back");
    }
    return {};
}

} // namespace purrlot
