#pragma once

#include "store/removaloutcome.h"
#include "store/undohistory.h"

#include <QList>
#include <QString>

// The step that takes a move of notes from source to target back: the notes, found in target
// by their ids there and their titles, move back into source by the move's crash-safe steps
// (see moveRows), under their old ids while free and at their old rows as far as the ids allow.
// A source removed since is made again, a note no longer in target (deleted or moved on since)
// stays where it is, a note whose old id was taken gets a new one: each is told. Its inverse
// moves them to target again in the same way.
Reversal moveReversal(const QString& source, const QString& target,
                      const QList<RemovalOutcome::Taken>& moved);
