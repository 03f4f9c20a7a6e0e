#include "settings/settings.h"

#include "platform/profilefile.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// These starting values repeat the defaults that readSettings() passes, so a default has to be
// changed in both places.
bool RememberMWS = false;
bool RememberMWP = false;
bool MinimizeST = false;
bool RememberEWS = false;
bool RememberEWP = false;
QString DefaultDir = QStringLiteral("Notes\\");
int EditorFontSize = 11;
bool AutoSave = false;
bool WordWrap = true;

namespace {
const QString kGeneral = QStringLiteral("General");
const QString kEditor = QStringLiteral("Editor");

// Decimal text with an optional sign, or "0x" followed by hexadecimal digits; anything else,
// and a number beyond 32 bits, is no integer.
std::optional<int> parseInteger(const QString& text) {
    bool ok = false;
    int value = 0;
    // A bare "0x" is too short for this branch and fails as decimal text below.
    if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(text).mid(2);
        // The digits are checked by hand because toUInt() would also accept a sign, spaces or a
        // second "0x" after the prefix.
        const bool allHex = std::all_of(digits.begin(), digits.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        });
        const uint bits = allHex ? digits.toUInt(&ok, 16) : 0;
        // All 32 bits are taken as they are, so "0x1F" gives 31 and "0xFFFFFFFF" gives -1.
        value = int(bits);
    } else {
        value = text.toInt(&ok, 10);
    }
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Keeps "no integer" distinct from 0, so that the geometry readers can leave a field unset.
std::optional<int> readInteger(const QString& section, const QString& key) {
    return parseInteger(readProfileString(settingsFilePath(), section, key, QString()));
}

// Text that is not wholly a number also gives the default: "12px" is not read as 12.
int readInteger(const QString& section, const QString& key, int defaultValue) {
    return readInteger(section, key).value_or(defaultValue);
}

// Any integer but 0 is true, so "2" and "-1" both count; a word such as "true" is no integer and
// gives the default.
bool readBool(const QString& section, const QString& key, bool defaultValue) {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void writeString(const QString& section, const QString& key, const QString& value) {
    writeProfileString(settingsFilePath(), section, key, value);
}

void writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void writeBool(const QString& section, const QString& key, bool value) {
    writeInteger(section, key, value ? 1 : 0);
}
} // namespace

QString settingsFilePath() {
    return nativePath(programFolder() + QStringLiteral("Quillory.ini"));
}

QString noteDraftPath() {
    return QDir::toNativeSeparators(
        QFileInfo(settingsFilePath()).dir().filePath(QStringLiteral("Quillory.draft")));
}

void resetOptions() {
    RememberMWS = RememberMWP = MinimizeST = RememberEWS = RememberEWP = AutoSave = false;
    WordWrap = true;
    DefaultDir = QStringLiteral("Notes\\");
    EditorFontSize = 11;
}

int readSettings() {
    RememberMWS = readBool(kGeneral, QStringLiteral("RememberMWS"), false);
    RememberMWP = readBool(kGeneral, QStringLiteral("RememberMWP"), false);
    MinimizeST = readBool(kGeneral, QStringLiteral("MinimizeST"), false);
    RememberEWS = readBool(kGeneral, QStringLiteral("RememberEWS"), false);
    RememberEWP = readBool(kGeneral, QStringLiteral("RememberEWP"), false);
    DefaultDir = readProfileString(settingsFilePath(), kGeneral, QStringLiteral("DefaultDir"),
                                   QStringLiteral("Notes\\"));
    const int activeGroup = readInteger(kGeneral, QStringLiteral("ActiveGroup"), 0);
    EditorFontSize = readInteger(kEditor, QStringLiteral("EditorFontSize"), 11);
    AutoSave = readBool(kEditor, QStringLiteral("AutoSave"), false);
    WordWrap = readBool(kEditor, QStringLiteral("WordWrap"), true);
    return activeGroup;
}

RememberedGeometry readMainWindowGeometry() {
    RememberedGeometry geometry;
    if (RememberMWS) {
        // A height or width without a usable number stays unset, and rememberedPlacement() passes
        // that on, so the window keeps its own size in that direction.
        geometry.height = readInteger(kGeneral, QStringLiteral("MHeight"));
        geometry.width = readInteger(kGeneral, QStringLiteral("MWidth"));
        geometry.maximized = readBool(kGeneral, QStringLiteral("WindowState"), false);
    }
    if (RememberMWP) {
        // Unlike the size, a position falls back to 0, so with RememberMWP on both coordinates are
        // set and the placement has a corner.
        geometry.top = readInteger(kGeneral, QStringLiteral("MTop"), 0);
        geometry.left = readInteger(kGeneral, QStringLiteral("MLeft"), 0);
    }
    return geometry;
}

void writeSettings(int activeGroup, const WindowGeometry& mainWindow, bool minimized,
                   bool wasMaximized) {
    writeBool(kGeneral, QStringLiteral("RememberMWS"), RememberMWS);
    writeBool(kGeneral, QStringLiteral("RememberMWP"), RememberMWP);
    writeBool(kGeneral, QStringLiteral("MinimizeST"), MinimizeST);
    writeBool(kGeneral, QStringLiteral("RememberEWS"), RememberEWS);
    writeBool(kGeneral, QStringLiteral("RememberEWP"), RememberEWP);
    writeString(kGeneral, QStringLiteral("DefaultDir"), DefaultDir);
    writeInteger(kGeneral, QStringLiteral("ActiveGroup"), activeGroup);
    writeInteger(kGeneral, QStringLiteral("MTop"), mainWindow.top);
    writeInteger(kGeneral, QStringLiteral("MLeft"), mainWindow.left);
    writeInteger(kGeneral, QStringLiteral("MHeight"), mainWindow.height);
    writeInteger(kGeneral, QStringLiteral("MWidth"), mainWindow.width);
    writeBool(kGeneral, QStringLiteral("WindowState"), mainWindow.maximized);
    if (minimized)
        writeBool(kGeneral, QStringLiteral("WindowState"), wasMaximized);
    writeInteger(kEditor, QStringLiteral("EditorFontSize"), EditorFontSize);
    writeBool(kEditor, QStringLiteral("AutoSave"), AutoSave);
    writeBool(kEditor, QStringLiteral("WordWrap"), WordWrap);
}

RememberedGeometry readEditorGeometry() {
    RememberedGeometry geometry;
    if (RememberEWP) {
        // No default here: if either coordinate is missing, rememberedPlacement() drops the
        // position and the editor is centred instead.
        geometry.top = readInteger(kEditor, QStringLiteral("ETop"));
        geometry.left = readInteger(kEditor, QStringLiteral("ELeft"));
    }
    if (RememberEWS) {
        geometry.height = readInteger(kEditor, QStringLiteral("EHeight"));
        geometry.width = readInteger(kEditor, QStringLiteral("EWidth"));
        geometry.maximized = readBool(kEditor, QStringLiteral("WindowState"), false);
    }
    return geometry;
}

// Writes only the parts whose switch is on, so turning a switch off leaves the values already in
// the file untouched.
void writeEditorGeometry(const WindowGeometry& editor) {
    if (RememberEWP) {
        writeInteger(kEditor, QStringLiteral("ETop"), editor.top);
        writeInteger(kEditor, QStringLiteral("ELeft"), editor.left);
    }
    if (RememberEWS) {
        writeInteger(kEditor, QStringLiteral("EHeight"), editor.height);
        writeInteger(kEditor, QStringLiteral("EWidth"), editor.width);
        // The same key name as the main window's state, kept apart by its section.
        writeBool(kEditor, QStringLiteral("WindowState"), editor.maximized);
    }
}
