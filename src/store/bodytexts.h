#pragma once

#include "platform/filestamp.h"
#include "platform/folderreader.h"
#include "platform/utf8needle.h"
#include "store/notetable.h"
#include "store/textcachefile.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class FolderChanges;

// A text looked for in bodies: upper-cased one character to one, as UTF-8 for the texts kept
// upper-cased, and as it is for bodies read from their files.
class BodyNeedle {
public:
    explicit BodyNeedle(const QString& upperNeedle);
    bool isInTitle(QStringView title) const { return m_fromFile.isInTitle(title); }
    // Whether a text kept upper-cased holds the needle.
    bool isInUpperText(QByteArrayView text) const;
    const Utf8Needle& fromFile() const { return m_fromFile; }

private:
    const Utf8Needle m_fromFile;
    QByteArray m_bytes;
    // A needle holding half of a character (a lone surrogate) is in no body.
    bool m_inNoBody = false;
};

// The numbers of the notes' ids that a cache file can hold (see textcache::idNumber), newest
// first: all the work between searches needs of the notes, in a fraction of their memory.
std::vector<quint64> noteNumbers(const NArray& notes);

// The largest body a search reads: the largest the editor can hold. A larger one is skipped.
constexpr qint64 kLargestSearchedBody = qint64(1) << 31;

// The bodies of one group folder as the text search compares them, answering as a scan of the
// files would at that moment, and mostly from memory: a body's text is kept in the group's
// cache file (see textcache) or, once read again, here, and trusted only while its file is
// proven unchanged. A watch of the folder tells which files changed; where no watch can tell
// every change, each body's stamp is compared at each search. What cannot be proven is read
// from the file again.
//
// Between searches it proves the kept texts current and rewrites the cache file when it is
// missing, not whole, or more of its texts are stale than it is worth keeping. A cache file
// that cannot be written leaves every body read from its file as before, and nothing else.
//
// It belongs to one thread. stopped, where asked, tells it to give way as soon as it can.
class BodyTexts {
public:
    // folder is the native path of the group folder; cacheFile the native path of its cache
    // file, which lies outside the notes folder.
    BodyTexts(const QString& folder, const QString& cacheFile);
    ~BodyTexts();
    BodyTexts(const BodyTexts&) = delete;
    BodyTexts& operator=(const BodyTexts&) = delete;

    const QString& folder() const { return m_folder; }

    // Takes in what the watch told since the last time; before every search.
    void catchUp();

    enum class Holds { No, Yes, TooLarge };
    // Whether the body of the note with this id holds the needle. After stopped, No.
    Holds holds(QStringView id, const BodyNeedle& needle, const std::function<bool()>& stopped);

    // Whether there is work to do between searches, given the notes or not.
    bool hasWork(bool withNotes) const;
    // Whether the cache file is to be written, which needs the notes.
    bool needsNotes() const { return wantsWrite(); }
    // Does some of that work, for a group of these notes (see noteNumbers) when given, until it
    // is done or stopped.
    void work(const std::vector<quint64>* notes, const std::function<bool()>& stopped);

private:
    enum State : unsigned char { Unknown, Current, Stale };
    // A body read from its file since the cache file was written.
    struct Fresh {
        textcache::Kind kind = textcache::Kind::Nothing;
        FileStamp stamp;
        bool current = true;
        // Its file has other names, through which a change passes the watch by.
        bool manyNames = false;
        QByteArray text;
    };

    void useCacheFile();
    // The body of that number as the file holds it now: kept, or read again. Read again, it is
    // kept when keep is true and there is room.
    textcache::Body current(quint64 number, QStringView name, bool keep, QByteArray& room,
                            const std::function<bool()>& stopped);
    bool isCurrent(Fresh& fresh, QStringView name);
    bool isCurrent(qsizetype at, QStringView name);
    Fresh read(const QString& name, const std::function<bool()>& stopped);
    Holds fromFile(const QString& name, const BodyNeedle& needle,
                   const std::function<bool()>& stopped);
    void setState(qsizetype at, State state);
    void forget(quint64 number);
    bool wantsWrite() const;
    void writeSome(const std::vector<quint64>& notes, const std::function<bool()>& stopped);
    void finishWrite();
    void proveSome(const std::function<bool()>& stopped);

    const QString m_folder;
    const QString m_cacheFile;
    const QByteArray m_key;
    const qint64 m_timeMargin;
    std::unique_ptr<FolderChanges> m_changes;
    bool m_watched = false; // the watch told every change since the last search
    // Opened afresh at each search: another folder may stand at the path by then.
    std::unique_ptr<FolderReader> m_reader;
    QByteArray m_window;

    std::unique_ptr<textcache::Reader> m_cache;
    std::vector<State> m_states;
    qsizetype m_hint = -1;
    qsizetype m_proved = 0; // the bodies before this one were looked at between searches
    QHash<quint64, Fresh> m_fresh;
    qsizetype m_freshBytes = 0;
    qsizetype m_stale = 0;
    // What the last write of the cache file left to be read again.
    qsizetype m_leftAfterWrite = 0;

    // The cache file being written, where it has got to among the notes, and what it cannot
    // trust of what it wrote.
    std::unique_ptr<textcache::Writer> m_writer;
    qsizetype m_written = 0;
    QSet<quint64> m_unprovenWritten; // bodies written with a stamp that proves nothing
    QSet<quint64> m_changedWhileWriting;
    bool m_everythingChangedWhileWriting = false;
    bool m_cannotWrite = false;
};
