/*
 * Chooses why a board without tiles is empty and supplies the texts for it. The reason is a small
 * value made of a kind and, for a quiet board, the source window that its detail text names.
 */
#include "core/model/EmptyBoard.h"

namespace purrlot {

// The order matters: with every source off the answer is "Sources off", even when hidden sessions
// remain.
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

QString EmptyBoard::detailByPhrase() const
{
    // Where each detail's second phrase begins; the lead word before it ("Nothing",
    // "Right-click") or phrase ("Turn one on") stands on its own line when the line is short.
    static const QString seconds[] = {
        QStringLiteral(" in the last "),
        QStringLiteral(" to show yet"),
        QStringLiteral(" in Settings"),
        QStringLiteral(" to bring them back"),
    };
    const QString text = detail();
    qsizetype split = -1;
    for (const QString& second : seconds) {
        if ((split = text.indexOf(second)) >= 0)
            break;
    }
    auto held = [](QString phrase) { return phrase.replace(u' ', QChar(0x00A0)); };
    if (split < 0)
        return held(text);
    // The one ordinary space stands where the second phrase began, and `split + 1` skips the
    // original one. "Turn one on in Settings" splits at 11, giving "Turn one on" and "in
    // Settings", each with no-break spaces inside.
    return held(text.left(split)) + u' ' + held(text.mid(split + 1));
}

} // namespace purrlot
