#include "platform/contentdigest.h"

#include "platform/safefile.h"

#include <QtEndian>

#include <cstring>

namespace {
constexpr quint64 kPrime1 = 0x9E3779B185EBCA87u;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr quint64 kPrime3 = 0x165667B19E3779F9u;

quint64 rotateLeft(quint64 value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

// Mixes one word into a lane. Four lanes take the words of a block side by side, so that the
// multiplications of one block do not wait for each other.
quint64 mixed(quint64 lane, quint64 word) {
    return rotateLeft(lane + word * kPrime2, 31) * kPrime1;
}

quint64 wordAt(const char* bytes) {
    return qFromLittleEndian<quint64>(bytes);
}
} // namespace

void ContentDigest::addBlock(const char* block) {
    for (std::size_t lane = 0; lane < 4; ++lane)
        m_lanes[lane] = mixed(m_lanes[lane], wordAt(block + 8 * lane));
}

void ContentDigest::add(QByteArrayView bytes) {
    const char* next = bytes.data();
    qsizetype left = bytes.size();
    m_length += quint64(left);
    if (m_pendingSize > 0) {
        const qsizetype taken = std::min(left, kBlock - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, next, size_t(taken));
        m_pendingSize += taken;
        next += taken;
        left -= taken;
        if (m_pendingSize < kBlock)
            return;
        addBlock(m_pending);
        m_pendingSize = 0;
    }
    for (; left >= kBlock; next += kBlock, left -= kBlock)
        addBlock(next);
    std::memcpy(m_pending, next, size_t(left));
    m_pendingSize = left;
}

quint64 ContentDigest::value() const {
    quint64 digest = m_length * kPrime3;
    for (const quint64 lane : m_lanes)
        digest = mixed(digest ^ lane, lane);
    // The bytes of a last, partial block, zero-padded; the length above tells them apart from
    // real zeros.
    char tail[kBlock] = {};
    std::memcpy(tail, m_pending, size_t(m_pendingSize));
    for (qsizetype at = 0; at < m_pendingSize; at += 8)
        digest = mixed(digest, wordAt(tail + at));
    digest ^= digest >> 33;
    digest *= kPrime2;
    digest ^= digest >> 29;
    digest *= kPrime3;
    return digest ^ (digest >> 32);
}

quint64 digestOfFile(const QString& path) {
    ContentDigest digest;
    readFileInPieces(path, 1 << 20, [&digest](QByteArrayView piece) { digest.add(piece); });
    return digest.value();
}
