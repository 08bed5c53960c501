// What DateFormat.h needs of Unicode's own tables, which the platform takes from Qt.
#include "platform/DateFormat.h"

#include <QString>

namespace platform {

std::string uppercase(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
        .toUpper()
        .toUtf8()
        .toStdString();
}

}  // namespace platform
