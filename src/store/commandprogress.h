#pragma once

#include <QString>

// What a store command tells of its work as it goes, so that a window can show how far a
// command through many notes has come. A stage names the work and counts its items; each item
// done is one tick.
class CommandProgress {
public:
    virtual void stage(const QString& what, qsizetype total) = 0;
    virtual void tick() = 0;

protected:
    ~CommandProgress() = default;
};
