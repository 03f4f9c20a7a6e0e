/*
 * Turns exceptions that escape a command into text and delivers it. failureOf() does the catching
 * for both wrappers: guarded() passes the text to prompts(), guardedWithoutUser() prints it to
 * standard error.
 */
#include "platform/guard.h"

#include "platform/failure.h"
#include "platform/prompts.h"

#include <cstdio>
#include <new>
#include <optional>

std::optional<QString> failureOf(const std::function<void()>& command) {
    try {
        command();
        return std::nullopt;
    } catch (const Failure& failure) {
        return failure.text();
    } catch (const std::bad_alloc&) {
        // Its what() names no command and no file.
        return QStringLiteral("Not enough memory to finish the command.");
    } catch (const std::exception& error) {
        // This handler must come after the one for std::bad_alloc, which derives from
        // std::exception and would otherwise end here.
        return QString::fromLocal8Bit(error.what());
    }
}

bool guarded(QWidget* parent, const std::function<void()>& command) {
    const std::optional<QString> failure = failureOf(command);
    // Tests whether a text is present, not what it says: a failure with an empty text is still
    // shown.
    if (failure)
        prompts().showError(parent, *failure);
    return !failure;
}

bool guardedWithoutUser(const std::function<void()>& command) {
    const std::optional<QString> failure = failureOf(command);
    if (failure) {
        const QString line = applicationTitle() + QStringLiteral(": ") + errorBoxText(*failure);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }
    return !failure;
}
