#include "core/base/KeyNames.h"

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
    out.replace(QStringLiteral("this Mac"), QStringLiteral("this computer"));
    return out;
}

} // namespace purrlot::KeyNames
