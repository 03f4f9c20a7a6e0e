/*
 * Sets up a 64 MiB exFAT image step by step in the constructor: check the tools and rights, create
 * the file, format it, attach a loop device, mount it. A step that fails leaves its reason in the
 * missing text and ends the setup. The destructor undoes just what was reached, judged by the
 * mounted flag and the device name. Callers check that missing() is empty before they use
 * folder().
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

// An exFAT file system in an image, through a loop device and exfat-fuse, mounted as a stick
// is (this kernel has no exFAT driver of its own), for the life of the object. missing() says
// what this machine lacks for it; empty once it is mounted.
class ExfatImage {
public:
    ExfatImage() {
        for (const auto& [tool, package] :
             {std::pair{"losetup", "mount"}, std::pair{"mkfs.exfat", "exfatprogs"},
              std::pair{"mount.exfat-fuse", "exfat-fuse"}}) {
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin", "/usr/bin"}).isEmpty())
                m_missing += QString("%1 (Debian package %2) ").arg(tool, package);
        }
        if (geteuid() != 0)
            m_missing += "root, to set up a loop device ";
        if (!QFile::exists("/dev/fuse"))
            m_missing += "/dev/fuse (the fuse module) ";
        // The checks above add up, so one message names everything that is lacking.
        if (!m_missing.isEmpty())
            return;
        const QString image = m_root.filePath("stick.img");
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(64 * 1024 * 1024)) {
            m_missing = "room for the image";
            return;
        }
        file.close();
        if (!quietly("mkfs.exfat", {image})) {
            m_missing = "a working mkfs.exfat";
            return;
        }
        // Run directly rather than through quietly, because its output is needed: the name of the
        // device it chose, such as /dev/loop0.
        QProcess losetup;
        losetup.start("losetup", {"-f", "--show", image});
        losetup.waitForFinished();
        m_device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        if (losetup.exitCode() != 0 || m_device.isEmpty()) {
            m_missing =
                "a free loop device: " + QString::fromLocal8Bit(losetup.readAllStandardError());
            // An empty name keeps the destructor from detaching a device that was never attached.
            m_device.clear();
            return;
        }
        QDir().mkpath(folder());
        m_mounted = quietly("mount.exfat-fuse", {m_device, folder()});
        if (!m_mounted)
            m_missing = "an exfat-fuse that mounts the image";
    }

    ~ExfatImage() {
        // Unmounting comes before detaching, as the mount uses the device; lazy lets it succeed
        // even while something there is still open.
        if (m_mounted)
            quietly("umount", {"--lazy", folder()});
        if (!m_device.isEmpty())
            quietly("losetup", {"-d", m_device});
    }

    ExfatImage(const ExfatImage&) = delete;
    ExfatImage& operator=(const ExfatImage&) = delete;

    QString missing() const { return m_missing; }
    // The mounted file system's root.
    QString folder() const { return m_root.filePath("stick"); }

private:
    // False when the program cannot start, crashes, exits with another code than 0 or takes over
    // 60 seconds.
    static bool quietly(const QString& program, const QStringList& arguments) {
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(program, arguments);
        return run.waitForFinished(60000) && run.exitStatus() == QProcess::NormalExit &&
               run.exitCode() == 0;
    }

    // Holds both image and mount point; as a member it is removed only after the destructor's body
    // has unmounted and detached.
    QTemporaryDir m_root;
    QString m_device;
    QString m_missing;
    bool m_mounted = false;
};
