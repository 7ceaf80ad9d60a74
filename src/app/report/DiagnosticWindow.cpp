#include "app/report/DiagnosticWindow.h"

#include "core/base/UserFile.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace purrlot {

namespace {

// The program's own save dialog, as a sheet on the window: plain text only.
std::optional<QString> askForFile(QWidget* window)
{
    QFileDialog dialog(window, QStringLiteral("Save Diagnostic Report"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Plain text (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setWindowModality(Qt::WindowModal);
    // The user's documents folder, else the home: a missing folder would leave the dialog in
    // whatever folder the program was started from.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog.setDirectory(QFileInfo(documents).isDir() ? documents : QDir::homePath());
    dialog.selectFile(DiagnosticWindow::defaultFileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

DiagnosticWindow::DiagnosticWindow(Context context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    m_builds.setMaxThreadCount(1);
}

DiagnosticWindow::~DiagnosticWindow()
{
    // A build under way finishes first; what it posts back is dropped with this object.
    m_builds.waitForDone();
    delete m_window.data();
}

QString DiagnosticWindow::headingText(bool feedbackAddress)
{
    const QString secondary = QApplication::palette().color(QPalette::PlaceholderText).name();
    return QStringLiteral("<p style=\"margin-bottom:6px; font-size:13pt; font-weight:bold\">"
                          "This is exactly what will be copied — have a read first if you "
                          "like.</p><p style=\"font-size:12pt; color:%1\">It shows us how "
                          "Claude's files are laid out on your computer, so we can see what "
                          "Purrlot is reading and what it's missing. There's no personal data in "
                          "it: no names, titles, messages, email addresses, file or folder names, "
                          "or account details. Nothing is sent anywhere — Copy just puts it on "
                          "your clipboard, ready to paste%2.</p>")
        .arg(secondary, feedbackAddress ? QStringLiteral(" into an email to us") : QString());
}

void DiagnosticWindow::show(const PurrlotModel& model)
{
    if (m_window) {
        // Minimised along with the board (Hide Purrlot), it comes back into view.
        if (m_window->isMinimized())
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    makeWindow();

    const DiagnosticReport::Facts facts = m_context.facts(model);
    const int generation = ++m_generation;
    auto build = m_context.build;
    m_builds.start([this, build, facts, generation] {
        const QString text = build(facts);
        QMetaObject::invokeMethod(
            this, [this, generation, text] { finished(generation, text); }, Qt::QueuedConnection);
    });
}

void DiagnosticWindow::finished(int generation, const QString& text)
{
    // A late build of a window that has closed since is dropped: the report shown is always
    // its own window's.
    if (generation != m_generation || !m_window)
        return;
    m_report = text;
    if (m_textView)
        m_textView->setPlainText(text);
    m_save->setEnabled(true);
    m_copy->setEnabled(true);
}

void DiagnosticWindow::makeWindow()
{
    // Above the always-on-top board as the board's own window, like the settings window (a
    // dialog, which the shell makes the board's): otherwise it opens behind it. Resizable and
    // closable, never minimised: a window of the board's would take the board down with it.
    auto* window = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint |
                                            Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(QStringLiteral("Diagnostic Report"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setMinimumSize(520, 420);
    window->resize(700, 600);
    window->installEventFilter(this);

    auto* heading = new QLabel(headingText(m_context.feedbackAddress), window);
    heading->setWordWrap(true);
    heading->setTextFormat(Qt::RichText);
    heading->setTextInteractionFlags(Qt::NoTextInteraction);

    auto* text = new QPlainTextEdit(window);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(11);
    mono.setWeight(QFont::Normal);
    text->setFont(mono);
    text->document()->setDocumentMargin(6);
    text->setFrameShape(QFrame::StyledPanel);
    text->setPlainText(waitingText);

    auto* problem = new QLabel(window);
    problem->setWordWrap(true);
    problem->hide();

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), window);
    auto* save = new QPushButton(QStringLiteral("Save…"), window);
    auto* copy = new QPushButton(QStringLiteral("Copy"), window);
    save->setEnabled(false);
    copy->setEnabled(false);
    copy->setDefault(true);
    for (QPushButton* button : {cancel, save, copy})
        button->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &DiagnosticWindow::cancel);
    connect(save, &QPushButton::clicked, this, &DiagnosticWindow::save);
    connect(copy, &QPushButton::clicked, this, &DiagnosticWindow::copyReport);

    // Escape closes at any time; Return copies once there is something to copy.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, this, &DiagnosticWindow::cancel);
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(key), window);
        connect(enter, &QShortcut::activated, this, [this] {
            if (m_copy && m_copy->isEnabled())
                copyReport();
        });
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(copy);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(14);
    layout->addWidget(heading);
    layout->addWidget(text, 1);
    layout->addWidget(problem);
    layout->addLayout(buttons);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }

    m_window = window;
    m_textView = text;
    m_cancel = cancel;
    m_save = save;
    m_copy = copy;
    m_problem = problem;
    m_report.clear();

    window->show();
    window->raise();
    window->activateWindow();
}

void DiagnosticWindow::cancel()
{
    if (m_window)
        m_window->close();
}

void DiagnosticWindow::copyReport()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_report);
    cancel();
}

void DiagnosticWindow::save()
{
    if (!m_window)
        return;
    const QString text = m_report;
    const std::optional<QString> file =
        m_context.chooseFile ? m_context.chooseFile(m_window) : askForFile(m_window);
    if (!file || !m_window)
        return;
    if (const std::optional<QString> reason = UserFile::write(*file, text.toUtf8())) {
        // The window stays, so the user can copy the report or save it elsewhere.
        QApplication::beep();
        m_problem->setText(QStringLiteral("The report could not be saved: ") + *reason);
        m_problem->show();
        return;
    }
    cancel();
}

bool DiagnosticWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void DiagnosticWindow::windowWillClose()
{
    m_window = nullptr;
    m_textView = nullptr;
    m_cancel = nullptr;
    m_save = nullptr;
    m_copy = nullptr;
    m_problem = nullptr;
    m_report.clear();
}

} // namespace purrlot
