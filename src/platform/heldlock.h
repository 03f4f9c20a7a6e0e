#pragma once

#include <QString>

#include <optional>

// An advisory lock on a file, held by this process for as long as the HeldLock lives. The
// system lets go of it when the process ends in any way (a kill, a crash), so a file whose lock
// can be taken is one that no running program is working on: what a job in progress has
// written down (a move record, a draft) is settled by another program only once it can take
// the lock. Two locks of one process on one file exclude each other as two processes' do.
class HeldLock {
public:
    HeldLock() = default;
    HeldLock(HeldLock&& other) noexcept;
    HeldLock& operator=(HeldLock&& other) noexcept;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();

    // Locks the file open at handle (a C runtime handle of this process). The lock stays with
    // the file when the handle is closed and when the file is renamed, so a file locked before
    // it is put in place is never seen unlocked. Not held where the file cannot be locked.
    static HeldLock onHandle(int handle);

    // Locks the file or folder at path unless another lock holds it: nothing when one does, else
    // the lock, which is not held where there is no file or folder there (a link, a pipe or a
    // device is never opened) or the file system cannot lock (then nothing tells whether a
    // program is working on the file).
    static std::optional<HeldLock> tryAt(const QString& path);

    bool isHeld() const;

    // Lets go of the lock now.
    void release();

private:
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_handle = -1;
#endif
};
