// The report's window: it opens at once with its waiting text, shows the report when the
// background build ends, and copies, saves or closes.
#include "app/report/DiagnosticWindow.h"

#include "support/ModelHarness.h"
#include "support/ScopedEnv.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

using namespace purrlot;
using test::pumpUntil;

namespace {

// A window whose builds wait until the test lets them finish.
struct Harness {
    test::ModelHarness model;
    std::unique_ptr<PurrlotModel> purrlot = model.makeModel();
    // Counted in the background build and read by the test, hence atomic.
    std::atomic<int> builds{0};
    std::atomic<int> factsTaken{0};
    std::promise<void> release;
    // Shared, because more than one build may wait on the same release. Once it is set, later
    // builds pass without waiting. It is taken from `release`, so it must stay declared after it.
    std::shared_future<void> released = release.get_future().share();
    // Empty means that the user cancelled the choice of a file.
    std::optional<QString> chosenFile;
    int asked = 0;
    std::unique_ptr<DiagnosticWindow> window;

    // With `programDialog` the program's own save dialog asks, as it does for the user.
    explicit Harness(bool programDialog = false, bool feedbackAddress = false)
    {
        DiagnosticWindow::Context context;
        context.feedbackAddress = feedbackAddress;
        context.facts = [this](const PurrlotModel&) {
            ++factsTaken;
            DiagnosticReport::Facts facts;
            facts.purrlotVersion = QStringLiteral("1.0 (1)");
            return facts;
        };
        context.build = [this](const DiagnosticReport::Facts& facts) {
            // Numbered before the wait, so the number tells the order in which builds started. The
            // first gives "report 1 of 1.0 (1)", and a rebuilt report can be told from a kept one.
            const int number = ++builds;
            released.wait();
            return QStringLiteral("report %1 of %2\n").arg(number).arg(facts.purrlotVersion);
        };
        // With the hook left unset, the window falls back to its own file dialog.
        if (!programDialog) {
            context.chooseFile = [this](QWidget*) {
                ++asked;
                return chosenFile;
            };
        }
        window = std::make_unique<DiagnosticWindow>(std::move(context));
    }
    ~Harness()
    {
        // A build may still be blocked on the future, so it is let go first. The window then goes
        // while the counters and the future that its builds use still exist.
        finish();
        window.reset();
    }

    void finish()
    {
        // A promise can be set once, and a second set_value() throws. Swallowing that lets a test
        // call this and the destructor call it again.
        try {
            release.set_value();
        } catch (const std::future_error&) {
        }
    }
    // Copy is enabled when the report has arrived, so this is what tests pump for. The button is
    // null while no window is open.
    bool shown() const { return window->copyButton() && window->copyButton()->isEnabled(); }
};

} // namespace

TEST(DiagnosticWindow, WaitsWithCopyOffThenShowsTheReport)
{
    Harness h;
    h.window->show(*h.purrlot);
    ASSERT_NE(h.window->window(), nullptr);
    EXPECT_TRUE(h.window->window()->isVisible());
    EXPECT_EQ(h.window->window()->windowTitle(), QStringLiteral("Diagnostic Report"));
    EXPECT_EQ(h.window->textView()->toPlainText(), QStringLiteral("Reading Claude's files…"));
    EXPECT_FALSE(h.window->copyButton()->isEnabled());
    EXPECT_FALSE(h.window->saveButton()->isEnabled());
    EXPECT_TRUE(h.window->cancelButton()->isEnabled());
    EXPECT_TRUE(h.window->textView()->isReadOnly());
    EXPECT_EQ(h.window->report(), QString());
    // Return does nothing while there is nothing to copy.
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window->window()));
    QTest::keyClick(h.window->window(), Qt::Key_Return);
    // Return copies and closes once there is a report, so a window that is still there shows that
    // the key did nothing.
    EXPECT_NE(h.window->window(), nullptr);

    h.finish();
    // The finished report reaches the window through the event loop, so the test has to keep
    // events running instead of just waiting.
    ASSERT_TRUE(pumpUntil([&] { return h.shown(); }));
    EXPECT_EQ(h.window->textView()->toPlainText(), QStringLiteral("report 1 of 1.0 (1)\n"));
    EXPECT_EQ(h.window->report(), QStringLiteral("report 1 of 1.0 (1)\n"));
    EXPECT_TRUE(h.window->saveButton()->isEnabled());
}

TEST(DiagnosticWindow, ASecondOpenBringsTheSameWindowAndBuildsNothing)
{
    Harness h;
    // Released before the window opens, so the build runs straight through.
    h.finish();
    h.window->show(*h.purrlot);
    QWidget* first = h.window->window();
    ASSERT_TRUE(pumpUntil([&] { return h.shown(); }));
    h.window->show(*h.purrlot);
    // If the second show() had started a build, it would have ended and delivered its report by
    // the time both of these lines are done. Without them the counts could be read too early and
    // pass by luck.
    h.window->waitForBuilds();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.window->window(), first);
    EXPECT_EQ(h.builds.load(), 1);
    EXPECT_EQ(h.factsTaken.load(), 1);
    EXPECT_EQ(h.window->report(), QStringLiteral("report 1 of 1.0 (1)\n"));
}

TEST(DiagnosticWindow, CopyFillsTheClipboardAndCloses)
{
    Harness h;
    h.finish();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    h.window->show(*h.purrlot);
    ASSERT_TRUE(pumpUntil([&] { return h.shown(); }));
    QTest::keyClick(h.window->window(), Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("report 1 of 1.0 (1)\n"));
    // Checked without pumping events: the window is gone as soon as the key has been handled, and
    // its report with it.
    EXPECT_EQ(h.window->window(), nullptr);
    EXPECT_EQ(h.window->report(), QString());

    // A new opening builds a new report.
    h.window->show(*h.purrlot);
    ASSERT_TRUE(pumpUntil([&] { return h.shown(); }));
    // Number 2 shows that the text was built anew and not kept from the first opening.
    EXPECT_EQ(h.window->report(), QStringLiteral("report 2 of 1.0 (1)\n"));
}

TEST(DiagnosticWindow, EscapeClosesAtOnceAndALateReportIsDropped)
{
    Harness h;
    h.window->show(*h.purrlot);
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window->window()));
    QTest::keyClick(h.window->window(), Qt::Key_Escape);
    // The build is still blocked here, so closing must not wait for it.
    EXPECT_EQ(h.window->window(), nullptr);
    h.finish();
    // The order matters: the build is released, then waited for, then its queued result gets its
    // chance to arrive. Just after that does an empty report prove that the result was dropped.
    h.window->waitForBuilds();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.window->report(), QString());
    EXPECT_EQ(h.window->window(), nullptr);
}

TEST(DiagnosticWindow, SaveWritesTheFileOrSaysWhyNot)
{
    test::TempHome home;
    Harness h;
    h.finish();
    h.window->show(*h.purrlot);
    ASSERT_TRUE(pumpUntil([&] { return h.shown(); }));

    // Cancelled: the window stays.
    h.window->saveButton()->click();
    // No file is set yet, so the chooser answers as if cancelled.
    EXPECT_EQ(h.asked, 1);
    ASSERT_NE(h.window->window(), nullptr);

    // A folder that cannot be made: a line says so, and the window stays.
    const QString notAFolder = home.write(QStringLiteral("plain"), "x");
    // "plain" is a file, so no folder can be made in its place. This fails for every user, while a
    // folder without write permission would not stop root.
    h.chosenFile = notAFolder + QStringLiteral("/report.txt");
    h.window->saveButton()->click();
    ASSERT_NE(h.window->window(), nullptr);
    EXPECT_FALSE(h.window->problemLine()->isHidden());
    // Only the fixed beginning is compared; the reason after it is left open.
    EXPECT_TRUE(h.window->problemLine()->text().startsWith(
        QStringLiteral("The report could not be saved: ")));

    // The folder "saved" doesn't exist yet, so saving has to make it. The failed attempt before
    // must not stand in the way of this one.
    const QString file = home.path() + QStringLiteral("/saved/Purrlot diagnostic report.txt");
    h.chosenFile = file;
    h.window->saveButton()->click();
    EXPECT_EQ(h.window->window(), nullptr);
    bool ok = false;
    EXPECT_EQ(home.read(file, &ok), QByteArray("report 1 of 1.0 (1)\n"));
    EXPECT_TRUE(ok);
}

// The heading promises an email only to a build that has somewhere to send one.
TEST(DiagnosticWindow, TheHeadingSpeaksOfAnEmailOnlyWithAFeedbackAddress)
{
    for (const bool address : {false, true}) {
        Harness h(false, address);
        h.window->show(*h.purrlot);
        QString heading;
        // The heading is found by its wording. If no label matches, it stays empty and one of the
        // two checks below fails for either value of `address`.
        for (const QLabel* label : h.window->window()->findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("ready to paste")))
                heading = label->text();
        }
        // The closing tag right after the full stop tells the short sentence from the longer one,
        // as "ready to paste" is in both.
        EXPECT_EQ(heading.contains(QStringLiteral("ready to paste.</p>")), !address);
        EXPECT_EQ(heading.contains(QStringLiteral("ready to paste into an email to us.</p>")),
                  address);
    }
}

// The dialog the user saves with first shows the documents folder, or the home without one;
// never the folder the program happened to start in.
TEST(DiagnosticWindow, SaveOffersTheDocumentsFolderElseTheHome)
{
    for (const bool documents : {true, false}) {
        SCOPED_TRACE(documents ? "with Documents" : "without Documents");
        test::TempHome home;
        // On Linux, Qt finds the documents folder through HOME and the user's directory settings
        // in the config folder. Both point into the temporary home, so the real user's setup
        // cannot decide the result.
        const test::ScopedEnv homeVariable("HOME", QFile::encodeName(home.path()));
        const test::ScopedEnv config("XDG_CONFIG_HOME",
                                     QFile::encodeName(home.path() + QStringLiteral("/.config")));
        if (documents) {
            ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Documents")));
        }
        Harness h(true);
        h.finish();
        h.window->show(*h.purrlot);
        ASSERT_TRUE(pumpUntil([&] { return h.shown(); }));

        QString offered;
        QTimer cancel;
        // The click below returns after the dialog is closed, so the timer has to be running
        // beforehand. It looks for the visible dialog, notes its folder and cancels it. If no
        // dialog turns up, `offered` stays empty and the check fails.
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (dialog && dialog->isVisible()) {
                    cancel.stop();
                    offered = dialog->directory().absolutePath();
                    dialog->reject();
                }
            }
        });
        cancel.start(20);
        h.window->saveButton()->click();
        EXPECT_EQ(offered, documents ? home.path() + QStringLiteral("/Documents") : home.path());
    }
}

TEST(DiagnosticWindow, SaveIntoALinkedDocumentsFolderWritesTheFileAndCloses)
{
    // Documents on another disk, linked from the home: the dialog's own default place.
    test::TempHome home;
    const test::ScopedEnv homeVariable("HOME", QFile::encodeName(home.path()));
    const test::ScopedEnv config("XDG_CONFIG_HOME",
                                 QFile::encodeName(home.path() + QStringLiteral("/.config")));
    // Kept inside the temporary home, but reached through a link as a folder on another disk would
    // be.
    const QString disk = home.path() + QStringLiteral("/disk/Documents");
    ASSERT_TRUE(QDir().mkpath(disk));
    ASSERT_TRUE(QFile::link(disk, home.path() + QStringLiteral("/Documents")));

    Harness h(true);
    h.finish();
    h.window->show(*h.purrlot);
    ASSERT_TRUE(pumpUntil([&] { return h.shown(); }));

    // The user takes what the dialog offers: its folder and the report's name.
    QString offered;
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog && dialog->isVisible()) {
                confirm.stop();
                // QFileDialog's own accept() is protected, while QDialog's is public and virtual,
                // so the call through the base class still runs the file dialog's version.
                offered = dialog->directory().absolutePath();
                // The dialog's own accept, as its Save button runs it.
                static_cast<QDialog*>(dialog)->accept();
            }
        }
    });
    confirm.start(20);
    h.window->saveButton()->click();

    // absolutePath() doesn't resolve links, so the user is shown the path in the home and not the
    // one on the disk.
    EXPECT_EQ(offered, home.path() + QStringLiteral("/Documents"));
    // The streamed text is evaluated only if the check fails, that is while the window still
    // exists and can give its reason.
    EXPECT_EQ(h.window->window(), nullptr) << h.window->problemLine()->text().toStdString();
    bool ok = false;
    // Read by the real path, which shows that the file went through the link to the disk.
    EXPECT_EQ(home.read(disk + u'/' + DiagnosticWindow::defaultFileName, &ok),
              QByteArray("report 1 of 1.0 (1)\n"));
    EXPECT_TRUE(ok);
    // Saving must not replace the link with a plain folder.
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/Documents")).isSymLink());
}
