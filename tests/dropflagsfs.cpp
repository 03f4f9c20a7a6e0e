// A FUSE file system that passes every call through to a folder, but for one fault seen in the
// wild: its rename drops the flags (RENAME_EXCHANGE, RENAME_NOREPLACE) and renames as a plain
// rename does, reporting success. dropflagsfs -f <folder> <mount point>, as bindfs takes them;
// runs in the foreground until it is unmounted.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// Set once by main before libfuse starts and only read after that, so operations running on
// several threads need no lock for it.
std::string base;

// FUSE gives paths from the mount point with a leading slash: with the base "/tmp/a", "/x" becomes
// "/tmp/a/x".
std::string real(const char* path) {
    return base + path;
}

// System calls give -1 and set errno, but FUSE expects the negated code itself: a missing file
// (ENOENT, 2) is answered with -2.
int result(int value) {
    return value < 0 ? -errno : 0;
}

// With an open handle the descriptor is asked, which still works once the file's name is gone.
// Otherwise lstat describes a link itself, not its target.
int getattrOp(const char* path, struct stat* status, fuse_file_info* file) {
    if (file)
        return result(::fstat(int(file->fh), status));
    return result(::lstat(real(path).c_str(), status));
}

int readdirOp(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
              fuse_readdir_flags) {
    DIR* folder = ::opendir(real(path).c_str());
    if (!folder)
        return -errno;
    // Offset 0 tells libfuse that the whole listing comes in one pass, which is why the offset
    // parameter can be ignored.
    while (const dirent* entry = ::readdir(folder))
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags(0));
    ::closedir(folder);
    return 0;
}

// The descriptor kept in fh serves the later calls on this open file until releaseOp closes it.
int openOp(const char* path, fuse_file_info* file) {
    const int handle = ::open(real(path).c_str(), file->flags);
    if (handle < 0)
        return -errno;
    file->fh = uint64_t(handle);
    return 0;
}

int createOp(const char* path, mode_t mode, fuse_file_info* file) {
    const int handle = ::open(real(path).c_str(), file->flags | O_CREAT, mode);
    if (handle < 0)
        return -errno;
    file->fh = uint64_t(handle);
    return 0;
}

// pread leaves the descriptor's position alone, so parallel reads through one handle do not
// disturb each other.
int readOp(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t got = ::pread(int(file->fh), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

int writeOp(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t put = ::pwrite(int(file->fh), buffer, size, offset);
    return put < 0 ? -errno : int(put);
}

int releaseOp(const char*, fuse_file_info* file) {
    ::close(int(file->fh));
    return 0;
}

// The ignored argument asks for the data alone to be synced; a full fsync covers that too.
int fsyncOp(const char*, int, fuse_file_info* file) {
    return file ? result(::fsync(int(file->fh))) : 0;
}

// Exchanging a and b thus leaves a's file at b and nothing at a, and an existing target is
// replaced despite RENAME_NOREPLACE; both report 0.
int renameOp(const char* from, const char* to, unsigned int) {
    return result(::rename(real(from).c_str(), real(to).c_str()));
}

int linkOp(const char* from, const char* to) {
    return result(::link(real(from).c_str(), real(to).c_str()));
}

int unlinkOp(const char* path) {
    return result(::unlink(real(path).c_str()));
}

int mkdirOp(const char* path, mode_t mode) {
    return result(::mkdir(real(path).c_str(), mode));
}

int rmdirOp(const char* path) {
    return result(::rmdir(real(path).c_str()));
}

int truncateOp(const char* path, off_t size, fuse_file_info* file) {
    if (file)
        return result(::ftruncate(int(file->fh), size));
    return result(::truncate(real(path).c_str(), size));
}

// Without AT_SYMLINK_NOFOLLOW the times of a link's target would change instead of the link's own.
int utimensOp(const char* path, const timespec times[2], fuse_file_info*) {
    return result(::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int chmodOp(const char* path, mode_t mode, fuse_file_info*) {
    return result(::chmod(real(path).c_str(), mode));
}

int statfsOp(const char* path, struct statvfs* status) {
    return result(::statvfs(real(path).c_str(), status));
}

void* initOp(fuse_conn_info*, fuse_config* config) {
    // Inode numbers of the folder below, as a passthrough shows them.
    config->use_ino = 1;
    // A file removed while open goes at once, as below, not under a hidden name.
    config->hard_remove = 1;
    return nullptr;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "-f") != 0)
        return 2;
    base = argv[2];
    // The braces set every operation to null; libfuse takes those not assigned below as not
    // implemented.
    fuse_operations operations{};
    operations.init = initOp;
    operations.getattr = getattrOp;
    operations.readdir = readdirOp;
    operations.open = openOp;
    operations.create = createOp;
    operations.read = readOp;
    operations.write = writeOp;
    operations.release = releaseOp;
    operations.fsync = fsyncOp;
    operations.rename = renameOp;
    operations.link = linkOp;
    operations.unlink = unlinkOp;
    operations.mkdir = mkdirOp;
    operations.rmdir = rmdirOp;
    operations.truncate = truncateOp;
    operations.utimens = utimensOp;
    operations.chmod = chmodOp;
    operations.statfs = statfsOp;
    // libfuse must not see the folder, which it would take for a mount point: "-f /a /mnt" is
    // passed on as "-f /mnt".
    char* arguments[] = {argv[0], argv[1], argv[3], nullptr};
    return fuse_main(3, arguments, &operations, nullptr);
}
