#pragma once

#include "platform/folderreader.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The trash and the earlier versions of notes keep files alike: a folder of entries, each a
// file the program kept (a note's body, given its place there by a rename or a link, never a
// copy) and beside it a small record of what it was. Entries are written once and never
// changed, only removed, and their names are unique across computers, so that a sync engine
// carrying the folder to other computers has nothing to merge and makes no conflict copy of
// its own accord; one that another program's hand brings about is listed as an entry of its own.
//
// An entry's name is the time it was kept (UTC, to the second) and 64 random bits:
// "20270102-120805-3f9a0c1d2e4b5a69". The kept file has the name alone, its record the name
// followed by ".txt". The record is UTF-8 without a mark, CR LF after every line: a first line
// naming its kind ("Quillory trash 1"), then one "key=value" line a field, the value being
// everything after the first "=". Lines of keys not known are passed over, so that a later
// program can add fields that this one reads past.

// The native path of a folder of entries below the notes folder, levels being the names from the
// notes folder down (" trash"; " versions", group, id), made with the levels it lacks when make
// says so. None of the levels may be a link or a junction, so that nothing kept is ever written,
// read or removed outside the notes folder: throws a Failure naming the one that is, or the
// folder that cannot be made.
QString keptFolder(const QStringList& levels, bool make);

QString newEntryName(const QDateTime& when);

// When the entry of that name was kept; none for a name that is no entry's.
std::optional<QDateTime> entryTime(QStringView name);

QString recordName(const QString& entry);

// The folder beside a trash entry that holds the earlier versions of its note, carried along
// with the body (see carriedversions.h): "<entry>.versions". It goes with its entry.
QString carriedVersionsName(const QString& entry);

using RecordFields = QMap<QString, QString>;

// A record's bytes; line breaks in a value become spaces, since a record has one line a field.
QByteArray recordBytes(const QString& kind, const RecordFields& fields);

// A time as records write it, "2027-01-02T12:08:05.123Z", and back; an invalid time for text
// that is none.
QString recordTime(const QDateTime& when);
QDateTime parseRecordTime(const QString& text);

struct KeptEntry {
    QString name;
    QDateTime kept; // as its name tells
    // The entry whose file or record a sync engine copied under this name, keeping another
    // version beside it (see copyPartOf); empty for an entry the program kept.
    QString copyOf = {};
    bool hasFile = false;
    bool hasRecord = false;
    RecordFields fields; // the record's, once it reads as a whole
    // Why the record is missing or does not read as a whole; empty when it does.
    QString fault;
    // Temporary files of a record write that a kill cut short, named after the record.
    QStringList remnants;
};

struct KeptListing {
    // Newest first. A file without its record is listed too, and a record without its file:
    // the file was taken out on another computer and the record's removal has not arrived
    // yet, or a kill came between the two.
    QList<KeptEntry> entries;
    // Names in the folder that are no entry of this program's: told to the user, never touched.
    QStringList foreign;
};

// Lists the folder (native) by its names and its records alone: the kept files are not read.
// A record is whole when its first line is kind's and it holds every field of required.
// Nothing in the folder, however damaged, makes it fail; a missing folder has no entries.
KeptListing listKeptEntries(const QString& folder, const QString& kind,
                            const QStringList& required);

// listKeptEntries by the names alone, no record read yet (fields empty; a fault only where the
// record is missing): the order, the count and the times of 100,000 entries at the cost of
// reading the folder, for a list that reads the records of the rows it shows.
KeptListing listKeptNames(const QString& folder);

// Reads the records of a folder's entries, one after another.
class KeptRecordReader {
public:
    KeptRecordReader(const QString& folder, const QString& kind, const QStringList& required);
    // Fills in the fields of the entry's record, or the fault that tells why they are none.
    void read(KeptEntry& entry);
    // The same from the record of that name.
    void readFrom(const QString& record, KeptEntry& entry);

private:
    FolderReader m_reader;
    QString m_kind;
    QStringList m_required;
    QByteArray m_buffer;
};

// Whether the entry may go once it is old: its record reads as a whole, or nothing of it is left
// but the remnants of its record's writing. One with a damaged record stays until the user
// removes it, since nothing tells that it is the program's.
bool isExpirable(const KeptEntry& entry);

// Removes an entry: its file, then its folder of carried versions with the entries in it, then
// its record and the remnants of its writing, so that an entry whose file or versions could not
// go stays listed. Only plain files go, and folders that they leave empty; nothing else of that
// name is touched, and a carried folder keeps what is no entry. Empty when all went, else the
// reason naming the file or folder that stayed.
QString removeKeptEntry(const QString& folder, const KeptEntry& entry);
