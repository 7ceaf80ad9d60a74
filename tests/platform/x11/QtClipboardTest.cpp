/*
 * Checks that text set as secret carries an extra clipboard format for clipboard managers, and
 * that plain text set afterwards does not. Both are read back through Qt's own clipboard.
 */
#include "platform/x11/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace purrlot;

TEST(QtClipboard, SecretTextIsMarkedForClipboardManagers)
{
    const QString command = QStringLiteral("cd '/w/it'\\''s' && claude --resume 'x'");
    QtClipboard clipboard;
    clipboard.setText(command, true);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), command);
    EXPECT_EQ(data->data(QString::fromLatin1(QtClipboard::passwordHint)),
              QByteArrayLiteral("secret"));

    clipboard.setText(QStringLiteral("plain"), false);
    // Fetched again because setting new text replaces the clipboard's data, and the earlier
    // pointer may be gone.
    data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("plain"));
    EXPECT_FALSE(data->hasFormat(QString::fromLatin1(QtClipboard::passwordHint)));
}
