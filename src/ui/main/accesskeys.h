#pragma once

class QMenu;

// Gives every entry of the menu that has no access key the first letter or digit of its caption
// that no other entry of the menu uses yet.
void assignAccessKeys(QMenu* menu);
