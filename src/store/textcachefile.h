#pragma once

#include "platform/contentdigest.h"
#include "platform/filestamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// One group's bodies as the text search compares them, in one file that is read through the
// system's file cache (mapped, never copied into the program's memory): for each note its id,
// the stamp of its body as it was read, and the body's text upper-cased one character to one,
// in UTF-8. It is only a copy: whoever reads it proves each body current by its stamp or a
// watch of the folder before trusting it, and a file that is not whole, not of this version
// or of another folder is not read at all.
//
// The file: a header of 64 bytes (a mark, the byte order, the version, the number of bodies,
// where the id table starts, the file's size, the length of the folder's key), the key, then
// each body (id, file number, size, modification and change times, kind, text length, the
// text, padded to 8 bytes), then a table of where each body starts, in the order of the ids,
// and last a digest of everything after the header followed by the header.
namespace textcache {

enum class Kind : quint32 {
    Text = 0,    // the body is readable UTF-8: its text is kept
    Nothing = 1, // there is no body that holds anything: missing, no plain file, not UTF-8
    Large = 2,   // a body too large to be kept: read from its file on each search
};

struct Body {
    quint64 id = 0;
    Kind kind = Kind::Nothing;
    // Of no file (exists false) for a missing body. A stamp whose times cannot prove the text
    // it was read with has changed set to -1, which matches no file.
    FileStamp stamp;
    QByteArrayView text;
};

// The id as a number, for the ids the file can hold: decimal digits without a leading zero
// that fit 64 bits. Any other id gives false.
bool idNumber(QStringView id, quint64& number);

// A cache file mapped for reading.
class Reader {
public:
    // The file at path (native) when it is whole, of this version and made for key; nullptr
    // otherwise, also when it is missing or cannot be mapped.
    static std::unique_ptr<Reader> open(const QString& path, QByteArrayView key);

    qsizetype size() const { return m_count; }
    // The bodies in the order of their ids. A place that holds no whole body (which only a file
    // made to pass the digest can have) gives a missing body: current only where no body file
    // is, which holds nothing; any file there is read.
    Body body(qsizetype at) const;
    quint64 id(qsizetype at) const;
    // Where the body of that id is, or -1; hint is where it is likely to be.
    qsizetype find(quint64 id, qsizetype hint) const;

private:
    Reader() = default;
    bool check(QByteArrayView key);
    quint64 word(qsizetype offset) const;
    quint64 bodyOffset(qsizetype at) const { return word(m_table + 8 * at); }
    bool isBodyAt(quint64 offset) const;

    QFile m_file;
    const uchar* m_bytes = nullptr;
    qsizetype m_fileSize = 0;
    qsizetype m_count = 0;
    qsizetype m_table = 0;
    qsizetype m_bodiesStart = 0;
};

// Writes a cache file through a temporary file beside it, which replaces the file only once
// it is whole: a crash or a kill leaves the old file or the new one.
class Writer {
public:
    // Throws a Failure naming the file when it cannot be created.
    Writer(const QString& path, QByteArrayView key);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Adds a body; of two bodies with one id, only the first is kept.
    void add(const Body& body);
    // Throws a Failure naming the file when it cannot be written.
    void commit();

private:
    void put(QByteArrayView bytes);

    QSaveFile m_file;
    ContentDigest m_digest;
    quint64 m_at = 0;
    QByteArray m_key;
    std::vector<std::pair<quint64, quint64>> m_offsets; // id, where its body starts
};

} // namespace textcache
