#pragma once

#include <QString>

#include <string>

// A native path as the wide-character calls of Windows take it: with "\" alone, and beyond their
// 260-character limit in the extended form ("\\?\C:\...", "\\?\UNC\server\share\..."), which
// works whether or not the system lets the program's manifest lift the limit.
std::wstring systemPath(const QString& path);
