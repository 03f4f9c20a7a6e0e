#include "platform/systempath.h"

#include <QDir>

namespace {
// Below this a path works in its plain form, a folder's name for a file within it included.
constexpr qsizetype kPlainLength = 248;
} // namespace

std::wstring systemPath(const QString& path) {
    QString native = QDir::toNativeSeparators(path);
    if (native.size() >= kPlainLength && !native.startsWith(QLatin1String("\\\\?\\"))) {
        if (native.startsWith(QLatin1String("\\\\")))
            native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
        else if (native.size() > 2 && native[1] == QLatin1Char(':'))
            native = QStringLiteral("\\\\?\\") + native;
    }
    return native.toStdWString();
}
