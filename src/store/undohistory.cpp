/*
 * Keeps two stacks of steps, one to undo and one to redo. Running the top step of one pushes its
 * inverse, if it has one, onto the other, and listeners are told afterwards.
 */
#include "store/undohistory.h"

namespace {
// Runs the newest step of from; what takes it back in turn goes onto to under the same name.
ReversalOutcome runNewest(QList<Reversal>& from, QList<Reversal>& to, CommandProgress& progress) {
    if (from.isEmpty())
        return {};
    // Runs while still on the list: if it throws, neither list has changed and the caller does not
    // reach changed(). It is taken off only after success.
    ReversalOutcome outcome = from.last().run(progress);
    Reversal step = from.takeLast();
    if (outcome.inverse)
        to.append({step.what, *outcome.inverse});
    return outcome;
}
} // namespace

void UndoHistory::done(Reversal undo) {
    m_undo.append(std::move(undo));
    m_redo.clear();
    changed();
}

void UndoHistory::changed() const {
    if (m_onChange)
        m_onChange();
}

QString UndoHistory::undoWhat() const {
    return m_undo.isEmpty() ? QString() : m_undo.last().what;
}

QString UndoHistory::redoWhat() const {
    return m_redo.isEmpty() ? QString() : m_redo.last().what;
}

ReversalOutcome UndoHistory::undo(CommandProgress& progress) {
    ReversalOutcome outcome = runNewest(m_undo, m_redo, progress);
    changed();
    return outcome;
}

ReversalOutcome UndoHistory::redo(CommandProgress& progress) {
    ReversalOutcome outcome = runNewest(m_redo, m_undo, progress);
    changed();
    return outcome;
}
