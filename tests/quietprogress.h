#pragma once

#include "store/commandprogress.h"

#include <QString>

// The progress of a store command that a test does not watch.
class Quiet : public CommandProgress {
public:
    void stage(const QString&, qsizetype) override {}
    void tick() override {}
};
