#pragma once

#include <QString>

// The system's text for a Windows error code (GetLastError), as the reason of a Failure, such
// as "The process cannot access the file because it is being used by another process".
QString windowsReason(unsigned long error);
