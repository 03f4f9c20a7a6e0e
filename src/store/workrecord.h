#pragma once

#include "platform/heldlock.h"

#include <QString>
#include <QStringList>

#include <functional>

// A command that changes several files writes down, before its first change, what it is about
// to do, in a record of its own in the notes folder: " <kind> <16 hex digits>" (no group can
// have a name that starts with a space). The record names the computer that wrote it and stays
// locked by the process doing the work until the work is done and the record removed. A record
// that the next start finds unlocked, written on this computer, is one a kill or a power cut
// left, and only such a record is settled: a record that came from another computer through a
// sync engine describes files still in passage, and one a running program holds is live work.

// This computer, as records name it: its host name and the system's id of the machine.
QString thisComputer();

struct WorkRecord {
    QString path; // native; empty once removed, or for no record
    HeldLock lock;
};

enum class RecordSync {
    Later, // a kill leaves the record; a power cut may lose it before a later sync
    Now,   // synced with its folder before it is given back
};

// Writes the record of a command of the given kind (" adding", say), its lines after the
// computer's, locked before it takes its name, so that no other program ever finds it unlocked
// while the work runs. Throws a Failure naming the file; then nothing is left.
WorkRecord writeWorkRecord(const QString& kind, const QStringList& lines, RecordSync sync);

// Removes the record once its work is done or undone: the lock goes last, so that no other
// program finds the record unlocked while it still stands for work in progress. Nothing when
// the record is already gone.
void removeWorkRecord(WorkRecord& record);

// Hands settle the lines of every record of kind in the notes folder that this computer wrote
// and no running program holds, each locked meanwhile; a record goes when settle returns true,
// and stays for the next start otherwise. A part of a record that a kill left before its
// rename goes. A record that does not read, or a Failure settle throws, leaves the record.
void settleWorkRecords(const QString& kind, const std::function<bool(const QStringList&)>& settle);
