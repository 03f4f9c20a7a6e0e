#include "platform/windowserror.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

QString windowsReason(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, int(length)).trimmed()
                            : QStringLiteral("Windows error %1").arg(error);
    ::LocalFree(text);
    // The reason ends a sentence of its own.
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}
