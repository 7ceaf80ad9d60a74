#include "core/base/KeyNames.h"

#include <QRegularExpression>
#include <QStringList>

namespace purrlot::KeyNames {

namespace {

constexpr char16_t command = u'⌘';
constexpr char16_t option = u'⌥';
constexpr char16_t shift = u'⇧';
constexpr char16_t control = u'⌃';

bool isModifier(QChar c)
{
    return c == command || c == option || c == shift || c == control;
}

// At the start of the text, or after a full stop, question or exclamation mark and a space.
bool opensSentence(const QString& text, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && text[i - 1].isSpace())
        --i;
    return i == 0 ||
           (i < at && (text[i - 1] == u'.' || text[i - 1] == u'?' || text[i - 1] == u'!'));
}

// A sentence that tells of the Mac asking for Accessibility access is left out: nothing asks
// here, the program may raise windows as it is.
QString withoutAccessibilityPrompts(QString text)
{
    // The first sentence takes the space after it along, a later one the space before it.
    static const QRegularExpression prompt(
        QStringLiteral("^\\s*[^.?!]*\\bAccessibility access\\b[^.?!]*[.?!]?\\s*|"
                       "(?<=[.?!])\\s*[^.?!]*\\bAccessibility access\\b[^.?!]*[.?!]?"));
    text.remove(prompt);
    return text;
}

// The Mac's places by this desktop's names: the Mac is this computer, the menu bar's status
// area is the tray, the Dock is the taskbar, the Finder the file manager and macOS the system.
// A word that opens a sentence keeps its capital.
QString withDesktopWords(QString text)
{
    struct Word {
        QRegularExpression mac;
        QString desktop;
    };
    static const Word words[] = {
        {QRegularExpression(QStringLiteral("\\bmacOS\\b")), QStringLiteral("the system")},
        {QRegularExpression(QStringLiteral("\\b[Mm]enu bar\\b")), QStringLiteral("tray")},
        {QRegularExpression(QStringLiteral("\\bDock\\b")), QStringLiteral("taskbar")},
        {QRegularExpression(QStringLiteral("\\bMac\\b")), QStringLiteral("computer")},
        // A name, like Finder: it keeps its capitals ("Show in File Manager").
        {QRegularExpression(QStringLiteral("\\bFinder\\b")), QStringLiteral("File Manager")},
    };
    for (const Word& word : words) {
        qsizetype from = 0;
        QRegularExpressionMatch match;
        while ((match = word.mac.match(text, from)).hasMatch()) {
            const qsizetype at = match.capturedStart();
            QString replacement = word.desktop;
            if (opensSentence(text, at))
                replacement[0] = replacement[0].toUpper();
            text.replace(at, match.capturedLength(), replacement);
            from = at + replacement.size();
        }
    }
    return text;
}

} // namespace

QString forDesktop(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isModifier(text[i])) {
            out += text[i++];
            continue;
        }
        bool ctrl = false, alt = false, shiftKey = false, super = false;
        while (i < text.size() && isModifier(text[i])) {
            const char16_t c = text[i++].unicode();
            ctrl = ctrl || c == command;
            alt = alt || c == option;
            shiftKey = shiftKey || c == shift;
            super = super || c == control;
        }
        QStringList parts;
        if (ctrl)
            parts << QStringLiteral("Ctrl");
        if (alt)
            parts << QStringLiteral("Alt");
        if (shiftKey)
            parts << QStringLiteral("Shift");
        if (super)
            parts << QStringLiteral("Super");
        out += parts.join(u'+');
        // The key itself follows the modifiers ("⌘," or "⌃⌥⌘F"); a lone symbol names just them.
        if (i < text.size() && !text[i].isSpace())
            out += u'+';
    }
    return withDesktopWords(withoutAccessibilityPrompts(out));
}

} // namespace purrlot::KeyNames
