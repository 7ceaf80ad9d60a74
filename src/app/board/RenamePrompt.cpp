/*
 * Turns a rename into three steps: starting text for two fields, an answer from whoever asks, and
 * a name handed to the model. show runs them in that order, and its asking step can be replaced,
 * so the other steps need no dialog. The typed text stays raw until nameFrom, whichever way it was
 * asked for.
 */
#include "app/board/RenamePrompt.h"

#include "core/model/PurrlotModel.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace purrlot::RenamePrompt {

Fields initial(const Session& session, const PurrlotModel& model)
{
    if (const std::optional<CustomName> own = model.nicknames().ownName(session))
        return {own->title, own->subtitle};
    // Accepting these fields unchanged still hands the model a name, the displayed title: nameFrom
    // sees only the text, not where it came from.
    return {model.displayName(session).title, QString()};
}

std::optional<CustomName> nameFrom(const Fields& typed)
{
    const QString title = typed.title.trimmed();
    const QString subtitle = typed.subtitle.trimmed();
    // One filled field is enough: blanks and "work" give an empty title with the subtitle "work".
    if (title.isEmpty() && subtitle.isEmpty())
        return std::nullopt;
    return CustomName{title, subtitle};
}

void show(const Session& session, PurrlotModel& model, const Ask& ask)
{
    const Fields start = initial(session, model);
    const std::optional<Fields> typed = ask ? ask(start) : askWithAlert(start);
    // None here is a cancel and leaves the model alone; none from nameFrom below is an answer and
    // must reach the model, to take the name away.
    if (!typed)
        return;
    model.rename(session, nameFrom(*typed));
}

std::optional<Fields> askWithAlert(const Fields& initial)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Rename Session"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(QStringLiteral("<b>Rename Session</b>"), &dialog);
    auto* info =
        new QLabel(QStringLiteral("The second line is optional. Leave both empty to go back to the "
                                  "original name."),
                   &dialog);
    info->setWordWrap(true);
    auto* title = new QLineEdit(initial.title, &dialog);
    title->setPlaceholderText(QStringLiteral("Name"));
    auto* subtitle = new QLineEdit(initial.subtitle, &dialog);
    subtitle->setPlaceholderText(QStringLiteral("Second line"));
    for (QLineEdit* field : {title, subtitle}) {
        field->setMinimumWidth(260);
        // A long name shows its beginning, all selected so that typing replaces it.
        field->setSelection(int(field->text().size()), -int(field->text().size()));
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* rename =
        buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Return in either field then accepts the dialog.
    rename->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(message);
    layout->addWidget(info);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addWidget(buttons);
    title->setFocus();
    dialog.activateWindow();
    dialog.raise();
    // Blocks until the dialog closes; Escape and the window's close button count as Cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Fields{title->text(), subtitle->text()};
}

} // namespace purrlot::RenamePrompt
