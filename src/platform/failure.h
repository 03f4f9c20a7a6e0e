#pragma once

#include <QString>
#include <new>
#include <stdexcept>

// The one error type of the program's file and folder operations. Its text is what the
// user reads in the error box, so it names the file and the system's reason.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text) : std::runtime_error(text.toStdString()) {}

    QString text() const { return QString::fromStdString(what()); }
};

// The system's text for an error number (errno), as the reason of a Failure.
QString systemReason(int error);

// Throws a Failure reading: <action> "<path>": <reason>
[[noreturn]] void fail(const QString& action, const QString& path, const QString& reason);

// Throws a Failure reading: Not enough memory to <action> "<path>".
[[noreturn]] void failForMemory(const QString& action, const QString& path);

// Runs work and returns what it returns. Running out of memory on the way becomes a Failure
// that says what could not be done (see failForMemory): a bare std::bad_alloc says nothing a
// user can act on.
template <typename Work>
auto memoryGuarded(const QString& action, const QString& path, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        failForMemory(action, path);
    }
}
