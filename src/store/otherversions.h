#pragma once

#include <QDateTime>
#include <QString>

// Texts that become a note's earlier versions without a save replacing them (see versions.h).

// Keeps the other computer's text of a note, which a merge lists beside it as a conflict note,
// also as a version of the note id of group titled as the note is: a second name (a hard link)
// given to the conflict copy (native) it came in, which the merge deletes afterwards, so that
// the version is left its only name. Nothing is kept where the file system has no links (the
// text stays the note of its own it is), nor when the text is kept already (a merge of the same
// copy cut short, or run on another computer too). Never throws: the text is listed already,
// and the merge goes on. Tells whether the text was kept.
bool KeepCopyAsVersion(const QString& group, const QString& id, const QString& copy,
                       const QString& title,
                       const QDateTime& now = QDateTime::currentDateTimeUtc());

// Keeps text (lines parted by "\n"), which no file of the store holds, as a version of the note
// id of group: the text of a draft that the user did not restore, kept as of when it was typed.
// It is written as a body is into a new file among the versions, after its record; nothing is
// kept when the note's body or one of its versions holds that text already. Throws a Failure
// naming the file. Tells whether the text was kept.
bool KeepTextAsVersion(const QString& group, const QString& id, const QString& title,
                       const QString& text, const QDateTime& when);
