// The floor of the launch benchmark: the least a Qt program does to put a window on screen,
// started the same way as the program.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(320, 200);
    window.setWindowTitle(QStringLiteral("bare"));
    window.show();
    return app.exec();
}
