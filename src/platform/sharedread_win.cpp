/*
 * Wraps one system handle twice, in a C descriptor and then in the caller's QFile; each layer
 * takes over the one below, so a failure closes only the outermost.
 */
#include "platform/sharedread.h"

#include "platform/systempath.h"
#include "platform/windowserror.h"

#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

QString openSharedForReading(QFile& file, const QString& path) {
    HANDLE handle = ::CreateFileW(systemPath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return windowsReason(::GetLastError());
    // Without _O_BINARY, reads through the descriptor would turn CR LF into LF and end at a
    // Ctrl-Z.
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        return QStringLiteral("No file descriptor is left");
    }
    // AutoCloseHandle makes file close the descriptor, and the handle with it.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(descriptor);
        return file.errorString();
    }
    return {};
}
