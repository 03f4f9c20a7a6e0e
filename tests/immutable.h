#pragma once

#include <QProcess>
#include <QStringList>

#include <unistd.h>

// Makes files or folders immutable (chattr +i) for the life of the object: then not even root
// can change, rename or delete them, which file permissions cannot do to root. ok() tells
// whether it worked here (it needs root and a file system that has the flag).
class Immutable {
public:
    explicit Immutable(const QStringList& paths) {
        if (geteuid() != 0)
            return;
        for (const QString& path : paths) {
            if (QProcess::execute("chattr", {"+i", path}) != 0)
                return;
            m_locked.append(path);
        }
        m_ok = true;
    }
    ~Immutable() {
        for (const QString& path : std::as_const(m_locked))
            QProcess::execute("chattr", {"-i", path});
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool ok() const { return m_ok; }

private:
    QStringList m_locked;
    bool m_ok = false;
};
