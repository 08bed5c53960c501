// The one file of the application built with the toolkit's headers, because uic's code needs
// them: it adds nothing to the interface file, which stays the one source of the window.
#include "CompiledMainWindow.h"

#include <QMainWindow>

#include "ui_MainWindow.h"

platform::CompiledInterface compiledMainWindow() {
    return {.fileName = "MainWindow.ui",
            .sha256 = CHIMORA_MAIN_WINDOW_SHA256,
            .build = []() -> QWidget* {
                auto* const window = new QMainWindow;
                Ui_mainWindow().setupUi(window);
                return window;
            }};
}
