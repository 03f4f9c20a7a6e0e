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
    // A note that went, as it was: its id and title, its row in its group's index before the
    // command, and where it went: its trash entry (a delete) or its id in the target (a move).
    // What an undo takes it back by.
    struct Taken {
        QString id;
        QString title;
        int position;
        QString to;
    };
    qsizetype done = 0;
    QList<Left> left;
    QList<Taken> taken;
};
