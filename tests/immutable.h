#pragma once

#include <QProcess>
#include <QStringList>

#ifdef Q_OS_WIN
// Without the dialog headers: they define names such as edt1 as numbers.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

// Makes files or folders immutable for the life of the object: then not even root or an
// administrator can change, rename or delete them, which file permissions cannot do. On Linux
// through chattr +i; ok() tells whether it worked here (it needs root and a file system that
// has the flag). On Windows a handle held open that shares nothing but reading does the same,
// as a scanner or a sync client holding the file does.
class Immutable {
public:
    explicit Immutable(const QStringList& paths) {
#ifdef Q_OS_WIN
        for (const QString& path : paths) {
            HANDLE held = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()),
                                        GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (held == INVALID_HANDLE_VALUE)
                return;
            m_held.append(held);
        }
#else
        if (geteuid() != 0)
            return;
        for (const QString& path : paths) {
            if (QProcess::execute("chattr", {"+i", path}) != 0)
                return;
            m_locked.append(path);
        }
#endif
        m_ok = true;
    }
    ~Immutable() {
#ifdef Q_OS_WIN
        for (HANDLE held : std::as_const(m_held))
            ::CloseHandle(held);
#else
        for (const QString& path : std::as_const(m_locked))
            QProcess::execute("chattr", {"-i", path});
#endif
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool ok() const {
        return m_ok;
    }

private:
#ifdef Q_OS_WIN
    QList<HANDLE> m_held;
#else
    QStringList m_locked;
#endif
    bool m_ok = false;
};
