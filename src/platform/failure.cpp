#include "platform/failure.h"

void fail(const QString& action, const QString& path, const QString& reason) {
    throw Failure(QStringLiteral("%1 \"%2\": %3").arg(action, path, reason));
}
