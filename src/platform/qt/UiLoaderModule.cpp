// The run-time half of interface-file loading: Qt UiTools' QUiLoader, built as a module of its
// own that Nib.cpp opens the first time a file is loaded at run time (the info panel, on first
// use). UiTools brings Qt's OpenGL libraries with it; kept out of the program, they are never
// mapped at start-up, where the main window is built by code compiled from its file.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QUiLoader>
#include <QWidget>

// Builds the widgets that the interface file `contents` describes, its relative paths taken
// from `directory`; null with `error` set (possibly empty) when it holds no widget.
extern "C" __attribute__((visibility("default"))) QWidget* loadInterface(const QByteArray* contents,
                                                                         const QString* directory,
                                                                         QString* error) {
    // The files use only Qt's own widgets. The loader would load every Designer plugin it
    // finds in the library paths' designer/ folders as it is made (one of them brings in all
    // of Qt Quick): hide those paths from it while it is made.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    QUiLoader loader;
    QCoreApplication::setLibraryPaths(libraryPaths);
    loader.clearPluginPaths();
    loader.setWorkingDirectory(QDir(*directory));
    QBuffer buffer;
    buffer.setData(*contents);
    buffer.open(QIODevice::ReadOnly);
    QWidget* const widget = loader.load(&buffer, nullptr);
    if (!widget) {
        *error = loader.errorString();
    }
    return widget;
}
