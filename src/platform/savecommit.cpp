#include "platform/savecommit.h"

#include "platform/failure.h"

#include <QSaveFile>

#ifdef Q_OS_WIN
#include "platform/systempath.h"
#include "platform/windowserror.h"

#include <QRandomGenerator>

#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {
const QString kCannotWrite = QStringLiteral("Cannot write file");

#ifdef Q_OS_WIN
constexpr int kAttempts = 40;
constexpr DWORD kPauseMilliseconds = 50;

// The full path of the file open at handle, as the system names it.
QString openedPath(HANDLE handle) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, name.data(), DWORD(name.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < name.size())
            return QString::fromWCharArray(name.data(), int(length));
        name.resize(length);
    }
}

// Gives the file that file has written a second name beside target, such as
// "Index.txt.kX0f3a" (the form of a write's temporary files, never read as notes). Empty where
// that cannot be: a file system without links (FAT and exFAT sticks).
QString linkBeside(QSaveFile& file, const QString& target) {
    const QString written = openedPath(reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle())));
    if (written.isEmpty())
        return {};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 16; ++attempt) {
        QString name = target + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(
                kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        if (::CreateHardLinkW(systemPath(name).c_str(), systemPath(written).c_str(), nullptr))
            return name;
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

// The errors of a file another program holds open, or has just deleted and still holds.
bool isHeld(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

void replaceHeld(const QString& written, const QString& path) {
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0)
            ::Sleep(kPauseMilliseconds);
        if (::MoveFileExW(systemPath(written).c_str(), systemPath(path).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        error = ::GetLastError();
        if (!isHeld(error))
            break;
    }
    ::DeleteFileW(systemPath(written).c_str());
    fail(kCannotWrite, path, windowsReason(error));
}
#endif
} // namespace

void commitSaveFile(QSaveFile& file, const QString& path) {
#ifdef Q_OS_WIN
    // A failed commit deletes what was written; under a name of its own the written file
    // survives a replacement that has to wait for another program.
    const QString written = linkBeside(file, path);
    if (!written.isEmpty()) {
        // A commit of a cancelled write closes the save file and removes its own name, which
        // lets the written file be renamed.
        file.cancelWriting();
        file.commit();
        replaceHeld(written, path);
        return;
    }
#endif
    if (!file.commit())
        fail(kCannotWrite, path, file.errorString());
}
