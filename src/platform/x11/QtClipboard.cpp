/*
 * Builds the clipboard's MIME data and hands it to Qt.
 */
#include "platform/x11/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace purrlot {

std::unique_ptr<QMimeData> QtClipboard::content(const QString& text, bool secret)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    // The hint is a second format beside the plain text, so pasting a secret works as it does for
    // other text.
    if (secret)
        data->setData(QString::fromLatin1(passwordHint), QByteArrayLiteral("secret"));
    return data;
}

void QtClipboard::setText(const QString& text, bool secret)
{
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(content(text, secret).release());
}

} // namespace purrlot
