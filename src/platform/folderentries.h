#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

// Goes through the names of a folder's entries a slice at a time, so that a folder of a
// million files can be gone through between keystrokes. The names come as the file system
// lists them, "." and ".." left out. An entry added or removed meanwhile may be listed or not.
class FolderEntries {
public:
    // Opens the folder at a native path; a folder that cannot be opened has no entries.
    explicit FolderEntries(const QString& folder);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // Hands the next names, at most count of them, to onName whenever mayMatch, a quick test
    // of the name's UTF-8 bytes, passes. True while names are left.
    using QuickTest = std::function<bool(const char* utf8, size_t size)>;
    bool next(int count, const QuickTest& mayMatch,
              const std::function<void(const QString&)>& onName);

private:
    struct Handle;
    std::unique_ptr<Handle> handle;
};
