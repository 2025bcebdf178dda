#pragma once
// The help pages, opened by F1 in every window and by Help > Contents: "help/index.htm"
// in the program's folder (the build tree), else where the installation puts them.
#include <QString>
#include <functional>

class QWidget;

namespace manager {

// The index as found from the running program's folder (HelpIndexPathFrom).
QString HelpIndexPath();
// The first index that exists of: programFolder + "/help/index.htm", and the installed
// pages reached from programFolder the way the installation lays them out ("../share/
// keepvault/help" from "bin"). When neither exists, the installed one, for the message.
QString HelpIndexPathFrom(const QString& programFolder);
// Opens the index through the desktop, or says that it was not found or that no program
// could open it (told when the opener has ended); true when an opener was started.
bool OpenHelp(QWidget* owner);
// Gives a window the F1 key for the help pages.
void InstallHelpKey(QWidget* window);
// Replaces the desktop opener (tests record the path instead of starting a browser);
// an empty function restores the desktop's.
void SetHelpOpener(std::function<bool(const QString& path)> opener);

} // namespace manager
