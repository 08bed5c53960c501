// The yardstick for Chimora's start-up time and memory: the least a Qt Widgets program does to
// put a main window on the screen, shown the way Chimora shows its own (show, raise, activate),
// then idle in the event loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Minimal window");
    window.show();
    window.raise();
    window.activateWindow();
    return application.exec();
}
