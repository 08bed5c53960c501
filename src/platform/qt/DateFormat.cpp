// Text operations that need Unicode's own tables, which the platform takes from Qt.
#include <QString>

#include "platform/DateFormat.h"

namespace platform {

std::string uppercase(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
        .toUpper()
        .toUtf8()
        .toStdString();
}

}  // namespace platform
