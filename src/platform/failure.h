#pragma once

#include <QString>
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
