#pragma once

#include "core/report/Facts.h"

#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <optional>

class QWidget;

namespace purrlot {

class PurrlotModel;

// The window in which the user reads the diagnostic report before copying or saving it. It
// opens at once with a placeholder; the report is built off the main thread from facts taken
// from the live model and replaces the placeholder when ready. Nothing is sent anywhere: Copy
// puts the text on the clipboard, Save… writes it where the user chooses. Main thread.
class DiagnosticWindow : public QObject {
    Q_OBJECT

public:
    // What the window works with; main() passes the real ones, tests their own.
    struct Context {
        // The facts of the model now (main thread).
        std::function<DiagnosticReport::Facts(const PurrlotModel&)> facts;
        // The report of those facts (a background thread).
        std::function<QString(const DiagnosticReport::Facts&)> build;
        // The file the user picks to save to, asked as a sheet on the window; none when
        // cancelled. Without it the program's own save dialog asks.
        std::function<std::optional<QString>(QWidget* window)> chooseFile;
        // The build was given an address for feedback, so the heading may speak of an email.
        bool feedbackAddress = false;
    };

    explicit DiagnosticWindow(Context context, QObject* parent = nullptr);
    ~DiagnosticWindow() override;

    // Opens the window and starts building its report, or brings the open one forward.
    void show(const PurrlotModel& model);

    static inline const QString waitingText = QStringLiteral("Reading Claude's files…");
    static inline const QString defaultFileName = QStringLiteral("Purrlot diagnostic report.txt");

    // For tests and the shell: none when no window is open.
    QWidget* window() const { return m_window; }
    QPlainTextEdit* textView() const { return m_textView; }
    const QString& report() const { return m_report; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* problemLine() const { return m_problem; }
    // Waits for builds under way; for tests.
    void waitForBuilds() { m_builds.waitForDone(); }

    void cancel();
    void save();
    void copyReport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeWindow();
    void windowWillClose();
    void finished(int generation, const QString& text);
    static QString headingText(bool feedbackAddress);

    Context m_context;
    QPointer<QWidget> m_window;
    QPointer<QPlainTextEdit> m_textView;
    QPointer<QPushButton> m_cancel;
    QPointer<QPushButton> m_save;
    QPointer<QPushButton> m_copy;
    QPointer<QLabel> m_problem;
    QString m_report;
    // Each opening has its own number: a build that ends after its window closed is dropped.
    int m_generation = 0;
    QThreadPool m_builds;
};

} // namespace purrlot
