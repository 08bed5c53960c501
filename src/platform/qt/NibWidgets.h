#pragma once

#include <memory>
#include <string>

#include <QByteArray>
#include <QFileInfo>

#include "platform/Result.h"

class QObject;
class QWidget;

// The first steps of loading an interface file (Nib.cpp): finding and reading the file, and
// building its widgets, from the code compiled from it while it reads as compiled
// (Nib::registerCompiled) or else by the run-time loader, a module opened the first time it is
// needed. Nothing here knows the owners, outlets or actions; a failure names the file.

namespace platform {

// An interface file as read: where it is and what it holds.
struct InterfaceFile {
    std::string path;
    QByteArray contents;
    QFileInfo info;
};

// Finds the file (a relative name in the resources, never in the working directory) and reads
// it whole.
Result<InterfaceFile> readInterfaceFile(const std::string& name);

// The file's widgets; `compiled` says whether they were built from compiled code.
Result<std::unique_ptr<QWidget>> buildWidgets(const InterfaceFile& file, bool& compiled);

// Finishes the widgets as every file wants them, whichever way they were built: a window that
// only hides when closed, string lists translated, SVG pictures drawn at the screen's pixels,
// and labels that show their text as plain text unless the file marks them as rich text.
void finishWidgets(QWidget* topLevel, const InterfaceFile& file, bool compiled);

// The widget or action named `name`: the top-level widget itself, any widget below it, or any
// action of the file; null for an empty name or none of that name.
QObject* findNamed(QWidget* topLevel, const std::string& name);

}  // namespace platform
