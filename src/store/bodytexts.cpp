#include "store/bodytexts.h"

#include "platform/folderchanges.h"
#include "platform/textcodec.h"
#include "platform/uppercase.h"
#include "store/bodymatch.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <string_view>

namespace {
// A larger body is not kept: it is read from its file, piece by piece, at each search.
constexpr qsizetype kKeptBody = qsizetype(16) * 1024 * 1024;
// How much text read again is kept in memory; more is read from the files at each search
// until the cache file is written again.
constexpr qsizetype kFreshRoom = qsizetype(16) * 1024 * 1024;
const QByteArrayView kMark("\xEF\xBB\xBF");

qint64 nowInNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

// UTF-8 text upper-cased one character to one. ASCII, which most notes are, upper-cases
// within itself, byte by byte, in the bytes it was read into.
QByteArray upperCased(QByteArrayView text, QByteArray& readInto) {
    if (!isAsciiText(text))
        return upperCaseCharwise(decodeUtf8(text)).toUtf8();
    QByteArray upper = text.size() == readInto.size() ? std::move(readInto) : text.toByteArray();
    for (char& byte : upper) {
        if (byte >= 'a' && byte <= 'z')
            byte = char(byte - ('a' - 'A'));
    }
    return upper;
}

// The cache file keeps no device: a body is the same file when these agree.
bool sameFile(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists &&
           (!a.exists || (a.size == b.size && a.modified == b.modified && a.changed == b.changed &&
                          a.fileNumber == b.fileNumber));
}
} // namespace

BodyNeedle::BodyNeedle(const QString& upperNeedle)
    : m_fromFile(upperNeedle), m_bytes(upperNeedle.toUtf8()),
      m_inNoBody(!QStringView(upperNeedle).isValidUtf16()) {}

bool BodyNeedle::isInUpperText(QByteArrayView text) const {
    return !m_inNoBody &&
           std::string_view(text.data(), size_t(text.size()))
                   .find(std::string_view(m_bytes.constData(), size_t(m_bytes.size()))) !=
               std::string_view::npos;
}

std::vector<quint64> noteNumbers(const NArray& notes) {
    std::vector<quint64> numbers;
    numbers.reserve(size_t(notes.size()));
    for (qsizetype position = notes.size() - 1; position >= 0; --position) {
        quint64 number;
        if (textcache::idNumber(notes.id(position), number))
            numbers.push_back(number);
    }
    return numbers;
}

BodyTexts::BodyTexts(const QString& folder, const QString& cacheFile)
    : m_folder(folder), m_cacheFile(cacheFile), m_key(folder.toUtf8()),
      // A time taken this long before a read proves that no later write leaves the stamp
      // as it was: longer than the tick of the file system's times.
      m_timeMargin(hasCoarseTimes(folder) ? qint64(3000000000) : qint64(100000000)),
      // The watch begins before anything is read, so that no change falls between.
      m_changes(std::make_unique<FolderChanges>(folder)) {
    m_cache = textcache::Reader::open(cacheFile, m_key);
    m_states.assign(size_t(m_cache ? m_cache->size() : 0), Unknown);
    catchUp();
}

BodyTexts::~BodyTexts() = default;

void BodyTexts::catchUp() {
    m_reader = std::make_unique<FolderReader>(m_folder);
    const FolderChanges::Told told = m_changes->take();
    m_watched = !told.everything;
    if (told.everything) {
        std::fill(m_states.begin(), m_states.end(), Unknown);
        m_stale = 0;
        m_proved = 0;
        for (Fresh& fresh : m_fresh)
            fresh.current = false;
        m_everythingChangedWhileWriting = m_everythingChangedWhileWriting || m_writer != nullptr;
        return;
    }
    for (const QString& name : told.names) {
        quint64 number;
        if (!textcache::idNumber(name, number))
            continue;
        forget(number);
        if (m_writer)
            m_changedWhileWriting.insert(number);
    }
    for (Fresh& fresh : m_fresh) {
        if (fresh.manyNames)
            fresh.current = false;
    }
}

void BodyTexts::setState(qsizetype at, State state) {
    State& now = m_states[size_t(at)];
    m_stale += (state == Stale) - (now == Stale);
    now = state;
}

void BodyTexts::forget(quint64 number) {
    if (m_cache) {
        const qsizetype at = m_cache->find(number, -1);
        if (at >= 0)
            setState(at, Stale);
    }
    const auto fresh = m_fresh.constFind(number);
    if (fresh != m_fresh.constEnd()) {
        m_freshBytes -= fresh->text.size();
        m_fresh.erase(fresh);
    }
}

BodyTexts::Holds BodyTexts::holds(QStringView id, const BodyNeedle& needle,
                                  const std::function<bool()>& stopped) {
    quint64 number;
    if (!textcache::idNumber(id, number))
        return fromFile(id.toString(), needle, stopped);
    QByteArray room;
    const textcache::Body body = current(number, id, true, room, stopped);
    switch (body.kind) {
    case textcache::Kind::Text:
        return needle.isInUpperText(body.text) ? Holds::Yes : Holds::No;
    case textcache::Kind::Nothing:
        return Holds::No;
    case textcache::Kind::Large:
        break;
    }
    return fromFile(id.toString(), needle, stopped);
}

BodyTexts::Holds BodyTexts::fromFile(const QString& name, const BodyNeedle& needle,
                                     const std::function<bool()>& stopped) {
    if (m_reader->stampOf(name).size > kLargestSearchedBody)
        return Holds::TooLarge;
    return bodyHolds(*m_reader, name, needle.fromFile(), m_window, kBodyPiece, stopped) ? Holds::Yes
                                                                                        : Holds::No;
}

textcache::Body BodyTexts::current(quint64 number, QStringView name, bool keep, QByteArray& room,
                                   const std::function<bool()>& stopped) {
    const auto kept = m_fresh.find(number);
    if (kept != m_fresh.end()) {
        if (isCurrent(*kept, name))
            return {number, kept->kind, kept->stamp, kept->text};
        forget(number);
    }
    const qsizetype at = m_cache ? m_cache->find(number, m_hint) : -1;
    if (at >= 0) {
        // The notes are gone through from the newest, whose ids are the largest.
        m_hint = at - 1;
        if (isCurrent(at, name))
            return m_cache->body(at);
    }
    Fresh fresh = read(name.toString(), stopped);
    if (stopped())
        return {number, textcache::Kind::Nothing, {}, {}};
    if (keep && m_freshBytes + fresh.text.size() <= kFreshRoom) {
        m_freshBytes += fresh.text.size();
        const Fresh& added = *m_fresh.emplace(number, std::move(fresh));
        return {number, added.kind, added.stamp, added.text};
    }
    room = std::move(fresh.text);
    return {number, fresh.kind, fresh.stamp, room};
}

bool BodyTexts::isCurrent(Fresh& fresh, QStringView name) {
    if (!fresh.current)
        fresh.current = sameFile(m_reader->stampOf(name.toString()), fresh.stamp);
    return fresh.current;
}

bool BodyTexts::isCurrent(qsizetype at, QStringView name) {
    if (m_states[size_t(at)] == Unknown)
        setState(at, sameFile(m_reader->stampOf(name.toString()), m_cache->body(at).stamp) ? Current
                                                                                           : Stale);
    return m_states[size_t(at)] == Current;
}

BodyTexts::Fresh BodyTexts::read(const QString& name, const std::function<bool()>& stopped) {
    Fresh fresh;
    const qint64 started = nowInNanoseconds();
    if (!m_reader->open(name)) {
        fresh.stamp = m_reader->stampOf(name);
        return fresh;
    }
    const auto closeFile = qScopeGuard([this] { m_reader->close(); });
    // Stamped through the handle, so that the stamp is of what is read.
    fresh.stamp = m_reader->openedStamp();
    fresh.manyNames = m_reader->openedLinks() > 1;
    // A stamp of times as recent as the read cannot tell a write right after it; one of a file
    // of many names may change through another folder. Neither proves the text later.
    if (fresh.manyNames ||
        std::max(fresh.stamp.modified, fresh.stamp.changed) > started - m_timeMargin)
        fresh.stamp.changed = -1;
    fresh.kind = textcache::Kind::Large;
    if (fresh.stamp.size > kKeptBody)
        return fresh;
    QByteArray bytes(std::max<qint64>(fresh.stamp.size, 0) + 1, Qt::Uninitialized);
    const qsizetype got = m_reader->read(bytes.data(), bytes.size());
    if (stopped() || got > fresh.stamp.size)
        return fresh;
    fresh.kind = textcache::Kind::Nothing;
    if (got < 0)
        return fresh;
    bytes.truncate(got);
    const QByteArrayView text = QByteArrayView(bytes).startsWith(kMark)
                                    ? QByteArrayView(bytes).sliced(kMark.size())
                                    : QByteArrayView(bytes);
    if (!text.isValidUtf8())
        return fresh;
    fresh.kind = textcache::Kind::Text;
    fresh.text = upperCased(text, bytes);
    return fresh;
}

bool BodyTexts::wantsWrite() const {
    if (m_cannotWrite)
        return false;
    if (m_writer || !m_cache)
        return true;
    // Texts read again cost a read at each start and room here: once there are many, the
    // file is written afresh.
    // Bodies no stamp can prove (of many names, or written just before they were read) are read
    // again after a write as well, each counted once stale and once read: only more than a
    // write would leave again counts.
    const qsizetype readAgain = m_stale + m_fresh.size();
    return readAgain > std::max<qsizetype>(1000, m_cache->size() / 10) + 2 * m_leftAfterWrite ||
           m_freshBytes > kFreshRoom / 2;
}

bool BodyTexts::hasWork(bool withNotes) const {
    return (withNotes && wantsWrite()) || (m_watched && m_cache && m_proved < m_cache->size());
}

void BodyTexts::work(const std::vector<quint64>* notes, const std::function<bool()>& stopped) {
    if (notes && wantsWrite())
        writeSome(*notes, stopped);
    else
        proveSome(stopped);
}

void BodyTexts::proveSome(const std::function<bool()>& stopped) {
    for (; m_cache && m_proved < m_cache->size() && !stopped(); ++m_proved)
        isCurrent(m_proved, QString::number(m_cache->id(m_proved)));
}

void BodyTexts::writeSome(const std::vector<quint64>& notes, const std::function<bool()>& stopped) {
    if (!m_writer) {
        try {
            m_writer = std::make_unique<textcache::Writer>(m_cacheFile, m_key);
        } catch (const Failure&) {
            m_cannotWrite = true;
            return;
        }
        m_written = 0;
        m_unprovenWritten.clear();
        m_changedWhileWriting.clear();
        m_everythingChangedWhileWriting = false;
    }
    QByteArray room;
    // The notes may have been read again meanwhile: a body left out is read from its file.
    for (; m_written < qsizetype(notes.size()); ++m_written) {
        if (stopped())
            return;
        const quint64 number = notes[size_t(m_written)];
        const textcache::Body body = current(number, QString::number(number), false, room, stopped);
        // A body cut short by the stop is taken again.
        if (stopped())
            return;
        if (body.stamp.changed == -1)
            m_unprovenWritten.insert(number);
        try {
            m_writer->add(body);
        } catch (const Failure&) {
            m_writer.reset();
            m_cannotWrite = true;
            return;
        }
    }
    finishWrite();
}

void BodyTexts::finishWrite() {
    catchUp();
    try {
        m_writer->commit();
    } catch (const Failure&) {
        m_cannotWrite = true;
    }
    m_writer.reset();
    if (!m_cannotWrite)
        useCacheFile();
}

// Every body of the file was current when it was written, as the watch proves, but for those
// it told of meanwhile; without a watch each is looked at again.
void BodyTexts::useCacheFile() {
    auto cache = textcache::Reader::open(m_cacheFile, m_key);
    if (!cache) {
        m_cannotWrite = true;
        return;
    }
    m_cache = std::move(cache);
    const bool proven = m_watched && !m_everythingChangedWhileWriting;
    m_states.assign(size_t(m_cache->size()), proven ? Current : Unknown);
    m_stale = 0;
    for (const QSet<quint64>* notProven : {&m_unprovenWritten, &m_changedWhileWriting}) {
        for (const quint64 number : *notProven) {
            const qsizetype at = m_cache->find(number, -1);
            if (at >= 0)
                setState(at, Stale);
        }
    }
    m_unprovenWritten.clear();
    // What was read again is in the file now, but for what changed meanwhile.
    for (auto fresh = m_fresh.begin(); fresh != m_fresh.end();) {
        if (m_changedWhileWriting.contains(fresh.key())) {
            ++fresh;
        } else {
            m_freshBytes -= fresh->text.size();
            fresh = m_fresh.erase(fresh);
        }
    }
    m_changedWhileWriting.clear();
    m_everythingChangedWhileWriting = false;
    m_proved = proven ? m_cache->size() : 0;
    m_hint = -1;
    m_leftAfterWrite = m_stale + m_fresh.size();
}
