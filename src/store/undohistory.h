#pragma once

#include "store/commandprogress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What running a reversal (below) did.
struct ReversalOutcome {
    // What takes this step back in turn; none when nothing was changed.
    std::optional<std::function<ReversalOutcome(CommandProgress&)>> inverse;
    // What the user is told: where the step could not be done as it was (the group was removed
    // since and is made again, an id was taken and the note has a new one) and what stayed.
    // Empty when it went as it was.
    QStringList told;
    // Where the notes are now, for the window to show them: their group and their ids there.
    QString group;
    QStringList ids;
};

// A command that changed the store, as the undo history holds it: how to take it back. Running
// it gives what puts the change back again, so that an undo gives its redo and a redo its undo.
struct Reversal {
    // The command's name as the menu shows it after "Undo " and "Redo ": "Delete", "Move",
    // "Remove Group", "Save".
    QString what;
    std::function<ReversalOutcome(CommandProgress&)> run;
};

// The commands of this run that can be undone, newest last, and those undone that can be done
// again. A new command forgets what could be redone.
class UndoHistory {
public:
    void done(Reversal undo);
    // Told whenever what Undo or Redo would run changes, so that the menu's entries follow
    // whichever command pushed a step.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    // The name of what Undo and Redo would run; empty when there is none.
    QString undoWhat() const;
    QString redoWhat() const;

    // Runs the newest step; it then waits as a redo, or leaves the history when it changed
    // nothing. A step that throws leaves the history as it was, to be tried again.
    ReversalOutcome undo(CommandProgress& progress);
    ReversalOutcome redo(CommandProgress& progress);

private:
    void changed() const;

    QList<Reversal> m_undo;
    QList<Reversal> m_redo;
    std::function<void()> m_onChange;
};
