// The program's texts through the translators the application installed (Translations.h).
#include "platform/Translation.h"

#include <QCoreApplication>

namespace platform {

std::string translate(const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
}

std::string translate(const char* context, const char* source, const char* disambiguation, int n) {
    return QCoreApplication::translate(context, source, disambiguation, n).toStdString();
}

}  // namespace platform
