#include "app/shell/QuitQuestion.h"

#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// A quit from the menus while a rename cannot be written asks, and goes ahead only on "Quit
// Anyway"; with nothing waiting, or once the disk has room again, it asks nothing.
TEST(QuitQuestion, AsksOnlyWhileChangesWaitToBeWritten)
{
    test::TempHome home;
    const AppPaths paths = home.paths();
    std::vector<UnsavedAtQuit::Question> asked;
    bool answer = false;
    // Both locals are captured by reference, so setting `answer` later changes the reply of this
    // same callback, and `asked` counts the questions over the whole test.
    const QuitQuestion::Ask ask = [&](const UnsavedAtQuit::Question& question) {
        asked.push_back(question);
        return answer;
    };
    EXPECT_TRUE(QuitQuestion::mayQuit(paths, ask));
    EXPECT_TRUE(asked.empty());
    {
        test::FileSizeLimit full(4);
        ASSERT_TRUE(full.isSet());
        // The attempt is made at once and must fail here, as it is this refused write that leaves
        // names waiting for the calls to mayQuit() below.
        ASSERT_FALSE(StoreFile::writeWhenDue(paths.storeFile(QStringLiteral("names.json")),
                                             R"({"a":{"title":"Mine"}})", StoreFile::Attempt::now));
        EXPECT_FALSE(QuitQuestion::mayQuit(paths, ask)) << "cancelled";
        ASSERT_EQ(asked.size(), 1U);
        EXPECT_EQ(asked[0].message, QStringLiteral("Quit without saving your names?"));
        answer = true;
        EXPECT_TRUE(QuitQuestion::mayQuit(paths, ask)) << "quit anyway";
        EXPECT_EQ(asked.size(), 2U);
    }
    // The limit ended with the block above. Nothing in the test writes the names again, yet the
    // file must exist afterwards and the count of questions must stay at two.
    EXPECT_TRUE(QuitQuestion::mayQuit(paths, ask));
    EXPECT_EQ(asked.size(), 2U) << "asked with room on the disk";
    EXPECT_TRUE(home.exists(paths.storeFile(QStringLiteral("names.json"))));
}

// The alert itself: its texts and two buttons, Cancel the default and the key Escape's; each
// answer is the button's.
TEST(QuitQuestion, TheAlertsButtonsAnswer)
{
    const UnsavedAtQuit::Question question{QStringLiteral("Quit without saving your names?"),
                                           QStringLiteral("They can't be saved right now.")};
    for (const QString& press : {UnsavedAtQuit::quitAnyway, UnsavedAtQuit::cancel}) {
        SCOPED_TRACE(press.toStdString());
        QStringList buttons;
        QString text;
        QString informative;
        QString defaultButton;
        QString escapeButton;
        QTimer look;
        look.setInterval(10);
        // askWithAlert() returns only once the alert is answered, so the alert is read and pressed
        // from this timer, which fires inside the alert's own event loop. A tick that comes before
        // the alert is up does nothing, and the next one tries again 10 ms later.
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!alert)
                return;
            // Stopped before the click, so that no further tick reads the alert a second time and
            // adds its buttons to the list again.
            look.stop();
            text = alert->text();
            informative = alert->informativeText();
            for (QAbstractButton* button : alert->buttons())
                buttons << button->text();
            defaultButton = alert->defaultButton() ? alert->defaultButton()->text() : QString();
            escapeButton = alert->escapeButton() ? alert->escapeButton()->text() : QString();
            for (QAbstractButton* button : alert->buttons()) {
                if (button->text() == press)
                    button->click();
            }
        });
        look.start();
        const bool quit = QuitQuestion::askWithAlert(question);
        EXPECT_EQ(quit, press == UnsavedAtQuit::quitAnyway);
        EXPECT_EQ(text, question.message);
        EXPECT_EQ(informative, question.informative);
        // Sorted because the order in which the alert lists its buttons is not what is checked
        // here.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Quit Anyway")}));
        EXPECT_EQ(defaultButton, QStringLiteral("Cancel"));
        EXPECT_EQ(escapeButton, QStringLiteral("Cancel"));
    }
}

} // namespace
} // namespace purrlot
