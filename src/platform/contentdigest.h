#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// A 64-bit digest of bytes that come in pieces: the same bytes give the same digest however
// they are cut. It tells whether a file still holds what was read or written, where its stamp
// cannot (see timesMayMissChanges); it is no defence against anyone who wants a collision.
class ContentDigest {
public:
    void add(QByteArrayView bytes);
    quint64 value() const;

private:
    static constexpr qsizetype kBlock = 32;
    void addBlock(const char* block);

    quint64 m_lanes[4] = {0x60EA27EEADC0B5D6u, 0xC2B2AE3D27D4EB4Fu, 0u, 0x61C8864E7A143579u};
    char m_pending[kBlock] = {};
    qsizetype m_pendingSize = 0;
    quint64 m_length = 0;
};

// The digest of a file's whole content. Throws a Failure naming the file when it cannot be read.
quint64 digestOfFile(const QString& path);
