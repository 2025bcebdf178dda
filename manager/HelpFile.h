#pragma once
// The help pages beside the program: "help/index.htm" in the program's folder, opened
// by F1 in every window and by Help > Contents.
#include <QString>
#include <functional>

class QWidget;

namespace manager {

// The program folder + "help/index.htm".
QString HelpIndexPath();
// Opens the index through the desktop, or says that it was not found or that no program
// could open it (told when the opener has ended); true when an opener was started.
bool OpenHelp(QWidget* owner);
// Gives a window the F1 key for the help pages.
void InstallHelpKey(QWidget* window);
// Replaces the desktop opener (tests record the path instead of starting a browser);
// an empty function restores the desktop's.
void SetHelpOpener(std::function<bool(const QString& path)> opener);

} // namespace manager
