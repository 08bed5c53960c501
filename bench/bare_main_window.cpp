// The fair floor for start-up and memory: Chimora's own main window, the same interface file
// compiled by uic, shown by a bare Qt program (no Chimora code: no controller, no clock, no
// table model, no notifications), the way Chimora shows it (show, raise, activate), then idle
// in the event loop.
#include <QApplication>
#include <QMainWindow>

#include "ui_MainWindow.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    Ui::mainWindow ui;
    ui.setupUi(&window);
    window.show();
    window.raise();
    window.activateWindow();
    return QApplication::exec();
}
