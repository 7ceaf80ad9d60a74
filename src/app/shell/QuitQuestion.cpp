#include "app/shell/QuitQuestion.h"

#include "app/shell/DialogsInFront.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace purrlot::QuitQuestion {

bool mayQuit(const AppPaths& paths, const Ask& ask)
{
    const std::optional<UnsavedAtQuit::Question> question = UnsavedAtQuit::beforeQuit(paths);
    if (!question)
        return true;
    return ask ? ask(*question) : askWithAlert(*question);
}

bool askWithAlert(const UnsavedAtQuit::Question& question)
{
    QMessageBox alert;
    alert.setObjectName(QStringLiteral("quitQuestion"));
    alert.setIcon(QMessageBox::Warning);
    alert.setWindowTitle(QApplication::applicationName());
    alert.setTextFormat(Qt::PlainText);
    alert.setText(question.message);
    alert.setInformativeText(question.informative);
    QPushButton* quit = alert.addButton(UnsavedAtQuit::quitAnyway, QMessageBox::DestructiveRole);
    QPushButton* cancel = alert.addButton(UnsavedAtQuit::cancel, QMessageBox::RejectRole);
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    // The board never takes the keyboard on its own: the alert is brought to the user (the
    // shell makes it the board's, so it stands above the board), where About comes up too.
    alert.show();
    DialogsInFront::centreOnPointersScreen(alert);
    alert.raise();
    alert.activateWindow();
    alert.exec();
    return alert.clickedButton() == quit;
}

} // namespace purrlot::QuitQuestion
