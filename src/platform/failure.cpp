/*
 * Builds the error texts and throws them as a Failure.
 */
#include "platform/failure.h"

#include <cstring>

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void fail(const QString& action, const QString& path, const QString& reason) {
    // One arg() call fills all three places in a single pass, so a path containing "%3" stays
    // intact.
    throw Failure(QStringLiteral("%1 \"%2\": %3").arg(action, path, reason));
}

void failForMemory(const QString& action, const QString& path) {
    throw Failure(QStringLiteral("Not enough memory to %1 \"%2\".").arg(action, path));
}
