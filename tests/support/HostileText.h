#pragma once

// A title as an attacker would write it into another tool's file, and what must be shown of it.
#include "core/base/DisplayText.h"

#include <QChar>
#include <QString>

namespace purrlot::test {

// Line breaks, terminal controls, NUL, a right-to-left override, a flood of combining marks
// and 100,000 characters.
inline QString hostileTitle()
{
    return QStringLiteral("Fix\nthe \x1B[31mlogin\x07 bug\r") + QChar(u'\0') +
           QStringLiteral("\u2066abc\u202Etxt.exe\u2069 e") + QString(5000, QChar(0x0301)) +
           QString(100000, u'x');
}

// The same title once the controls are gone, the marks bounded and the length capped.
inline QString cleanHostileTitle()
{
    const QString head = QStringLiteral("Fix the [31mlogin bug abctxt.exe ");
    const QString marked = u'e' + QString(DisplayText::maxMarksPerGrapheme, QChar(0x0301));
    return head + marked + QString(DisplayText::maxGraphemes - int(head.size()) - 1, u'x');
}

} // namespace purrlot::test
