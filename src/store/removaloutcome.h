#pragma once

#include <QList>
#include <QString>

// What a delete or a move of notes did: the notes it took out of the active group, and those it
// could not finish, which stay listed there.
struct RemovalOutcome {
    // A note that stayed, and why.
    struct Left {
        int position; // in Notes as the command left it
        QString title;
        QString reason;
    };
    qsizetype done = 0;
    QList<Left> left;
};
