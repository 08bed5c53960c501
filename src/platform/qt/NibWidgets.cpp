// The widgets of an interface file: the file found and read, its widgets built (from the code
// compiled from it, or by the run-time loader) and finished as every file wants them.
#include "platform/qt/NibWidgets.h"

#include <dlfcn.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QStringList>
#include <QXmlStreamReader>

#include "platform/Bundle.h"
#include "platform/Image.h"
#include "platform/Nib.h"

namespace platform {

namespace {

// Qt's own messages end with a full stop; ours go on after them.
std::string clause(const QString& message) {
    std::string text = message.trimmed().toStdString();
    while (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// What the loader leaves undone, from the file itself:
// - it translates a file's strings but not its string lists, such as a table's column titles:
//   each list the file does not mark notr is translated in the file's context (its <class>), as
//   its strings are;
// - it reads a label's picture through Qt's image plugins, at one pixel per point: a picture
//   from a scalable (SVG) file is drawn again, by the SVG library the program links, at the
//   screen's pixel ratio (sharp on a screen scaled by 2, and there even on a system without
//   the SVG image plugin).
void completeFromFile(const QByteArray& contents, QWidget* topLevel, const QDir& directory) {
    QXmlStreamReader xml(contents);
    QByteArray context;
    QStringList owners;  // the enclosing widgets and actions, innermost last
    QString property;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("widget") || xml.name() == QLatin1String("action")) {
                owners.removeLast();
            } else if (xml.name() == QLatin1String("property")) {
                property.clear();
            }
            continue;
        }
        if (!xml.isStartElement()) {
            continue;
        }
        const auto attributes = xml.attributes();
        if (xml.name() == QLatin1String("class") && owners.isEmpty()) {
            context = xml.readElementText().toUtf8();
        } else if (xml.name() == QLatin1String("widget") || xml.name() == QLatin1String("action")) {
            owners.append(attributes.value(QLatin1String("name")).toString());
        } else if (xml.name() == QLatin1String("property")) {
            property = attributes.value(QLatin1String("name")).toString();
        } else if (xml.name() == QLatin1String("stringlist") && !owners.isEmpty() &&
                   !property.isEmpty() &&
                   attributes.value(QLatin1String("notr")) != QLatin1String("true")) {
            QStringList translated;
            while (xml.readNextStartElement()) {
                const QByteArray comment =
                    xml.attributes().value(QLatin1String("comment")).toUtf8();
                const QByteArray text = xml.readElementText().toUtf8();
                translated.append(
                    QCoreApplication::translate(context.constData(), text.constData(),
                                                comment.isEmpty() ? nullptr : comment.constData()));
            }
            if (QObject* object = findNamed(topLevel, owners.last().toStdString())) {
                object->setProperty(property.toUtf8().constData(), translated);
            }
        } else if (xml.name() == QLatin1String("pixmap") && property == QLatin1String("pixmap") &&
                   !owners.isEmpty()) {
            const QString file = xml.readElementText();
            auto* label = qobject_cast<QLabel*>(findNamed(topLevel, owners.last().toStdString()));
            if (label &&
                (file.endsWith(QLatin1String(".svg")) || file.endsWith(QLatin1String(".svgz")))) {
                const auto picture =
                    Image::fromFile(directory.absoluteFilePath(file).toStdString());
                if (picture) {
                    // At the size the loader gave it, or else the picture's own.
                    const QSize size = !label->pixmap().isNull()
                                           ? label->pixmap().deviceIndependentSize().toSize()
                                           : picture->icon().availableSizes().value(0);
                    label->setPixmap(picture->icon().pixmap(size, label->devicePixelRatioF()));
                }
            }
        }
    }
}

// The interface files the application compiled into the program, by file name.
std::vector<CompiledInterface>& compiledInterfaces() {
    static std::vector<CompiledInterface> compiled;
    return compiled;
}

// The widgets of a file compiled into the program, built from its code, while the file read is
// byte for byte the one compiled; null otherwise.
QWidget* buildCompiled(const QString& fileName, const QByteArray& contents) {
    const auto& compiled = compiledInterfaces();
    const auto found = std::find_if(compiled.begin(), compiled.end(), [&](const auto& entry) {
        return QString::fromStdString(entry.fileName) == fileName;
    });
    if (found == compiled.end() ||
        QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex() !=
            QByteArrayView(found->sha256)) {
        return nullptr;
    }
    return found->build();
}

// The run-time loader (Qt UiTools, with Qt's OpenGL libraries under it) lives in a module
// beside the program, opened the first time a file is loaded at run time: never at start-up.
using LoadInterface = QWidget* (*)(const QByteArray* contents, const QString* directory,
                                   QString* error);

// The module's loading function; null, with `why` saying so, when it cannot be had.
LoadInterface runTimeLoader(std::string& why) {
    static std::string failure;
    static const LoadInterface load = []() -> LoadInterface {
        const QString module = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                               QStringLiteral("/../" PLATFORM_UI_LOADER_MODULE));
        void* const handle = dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* const error = dlerror();
            failure =
                "cannot be opened (" + (error ? std::string(error) : module.toStdString()) + ")";
            return nullptr;
        }
        auto* const found = reinterpret_cast<LoadInterface>(dlsym(handle, "loadInterface"));
        if (found == nullptr) {
            failure = module.toStdString() + " offers no loader";
        }
        return found;
    }();
    why = failure;
    return load;
}

}  // namespace

QObject* findNamed(QWidget* topLevel, const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    const QString qname = QString::fromStdString(name);
    if (topLevel->objectName() == qname) {
        return topLevel;
    }
    if (auto* widget = topLevel->findChild<QWidget*>(qname)) {
        return widget;
    }
    return topLevel->findChild<QAction*>(qname);
}

void Nib::registerCompiled(CompiledInterface compiled) {
    auto& registered = compiledInterfaces();
    std::erase_if(registered, [&](const CompiledInterface& entry) {
        return entry.fileName == compiled.fileName;
    });
    registered.push_back(std::move(compiled));
}

Result<InterfaceFile> readInterfaceFile(const std::string& name) {
    std::string path = name;
    const bool relative = !path.empty() && path.front() != '/';
    const std::optional<std::string> inResources =
        relative ? Bundle::resourceLocation(path) : std::nullopt;
    if (inResources) {
        path = *inResources;
    }
    auto fail = [&](const std::string& what) { return Failure{path + ": " + what}; };
    if (relative && !inResources) {
        // Never the working directory: without the resources' place there is nothing to load.
        if (Bundle::resourcePath().empty()) {
            return fail("cannot be found: the program's resources directory is unknown.");
        }
        return fail("cannot be loaded: a resource name may not lead out of the resources.");
    }

    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return fail("cannot be loaded before the application has started.");
    }

    QFile file(QString::fromStdString(path));
    if (QFileInfo(file).isDir()) {
        return fail("cannot read the file: it is a directory.");
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return fail("cannot read the file: " + clause(file.errorString()) + ".");
    }
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return fail("cannot read the file: " + clause(file.errorString()) + ".");
    }
    return InterfaceFile{path, std::move(contents), QFileInfo(file)};
}

// The file's widgets, from the code compiled from it while it reads as compiled, else through
// the run-time loader; `compiled` says which. The loader reports broken XML only as a warning
// on the console, so the XML is checked first, for a message that says what and where.
Result<std::unique_ptr<QWidget>> buildWidgets(const InterfaceFile& file, bool& compiled) {
    std::unique_ptr<QWidget> built(buildCompiled(file.info.fileName(), file.contents));
    compiled = built != nullptr;
    if (compiled) {
        return built;
    }
    auto fail = [&](const std::string& what) { return Failure{file.path + ": " + what}; };
    QXmlStreamReader xml(file.contents);
    while (!xml.atEnd()) {
        xml.readNext();
    }
    if (xml.hasError()) {
        return fail("is not a valid interface file: " + clause(xml.errorString()) + " at line " +
                    std::to_string(xml.lineNumber()) + ", column " +
                    std::to_string(xml.columnNumber()) + ".");
    }
    std::string why;
    const LoadInterface loadInterface = runTimeLoader(why);
    if (!loadInterface) {
        return fail("cannot be loaded: the interface loader " + why + ".");
    }
    const QString directory = file.info.absolutePath();
    QString loaderError;
    built.reset(loadInterface(&file.contents, &directory, &loaderError));
    if (!built) {
        const std::string reason = clause(loaderError);
        return fail("holds no widget" + (reason.empty() ? std::string() : " (" + reason + ")") +
                    ".");
    }
    return built;
}

void finishWidgets(QWidget* topLevel, const InterfaceFile& file, bool compiled) {
    // Closing a window only hides it: the file's objects keep pointing to it.
    topLevel->setAttribute(Qt::WA_DeleteOnClose, false);
    // uic translated the compiled file's string lists itself; reading the file through again
    // is needed there only for an SVG picture, to draw it at the screen's pixels.
    if (!compiled || file.contents.contains("<pixmap")) {
        completeFromFile(file.contents, topLevel, file.info.absoluteDir());
    }
    // User-visible text is never markup, unless the file marks a label as rich text (e.g. a
    // link in the info panel): those texts are the file's own, never the user's.
    for (QLabel* label : topLevel->findChildren<QLabel*>()) {
        label->setTextFormat(label->property("richText").toBool() ? Qt::RichText : Qt::PlainText);
    }
}

}  // namespace platform
