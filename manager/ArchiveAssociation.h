#pragma once
// ".tva" files opened by this program: the keys under HKEY_CLASSES_ROOT, which the
// shell notification mirrors into the desktop.
#include <QString>

namespace manager {

// The values written for a program at programPath (folder and file name): the icon
// "<dir><exe>.exe,1" and the command "\"<dir><exe>.exe\" \"%1\"", where <exe> is the
// file name without its extension. The desktop mirror drops a ".exe" that is not on
// disk, so the command it runs is the program itself.
QString AssociationIconValue(const QString& programPath);
QString AssociationCommandValue(const QString& programPath);

// Deletes ".tva" and "tvafile", writes them again unless remove is set (for the
// running program), and tells the shell that associations changed.
void AssociateArchiveType(bool remove);
void AssociateArchiveType(bool remove, const QString& programPath);

} // namespace manager
