#pragma once
// keepvault's start object: the run-time flags the main window and the dialogs share,
// the cursor, the help file, shutdown and the start-up sequence.
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace manager {

class frmMain;

// The flags shared by the main window and the dialogs; all clear at start.
struct RunFlags {
    bool shutdown = false;        // UnloadAllWindows ran
    bool splashShown = false;     // the splash window is up
    bool cancelAllowed = false;   // the engine said cancelling is allowed now
    bool cancelRequested = false; // the user asked to cancel the running process
    bool busy = false;            // a process runs (disabler)
    bool progressShown = false;   // the progress dialog is up
    bool overwriteAll = false;    // extract: replace existing targets without asking
    bool extractAll = false;      // extract: every entry, not only the selected rows
    QString extractDestination;
    QString passwordAnswer;
    int choiceAnswer = 2;
};
RunFlags& Flags();
void ResetFlags();

// The busy cursors: the arrow with the small hourglass in the background, the
// hourglass alone, or the normal arrow.
void SetBusyCursor(bool busy, bool background);

// Sets the shutdown flag and unloads every window but at most one.
void UnloadAllWindows();

// The main window while it exists.
frmMain* MainWindow();
void SetMainWindow(frmMain* window);

// Opens an archive in the main window (the common door of Open, New, the command line).
bool OpenArchiveFile(const QString& path, const QString& password);

// The command line as one path: the arguments joined by blanks, double quotes removed.
QString CommandLinePath(const QStringList& arguments);

// The start-up sequence up to the shown main window: product title, licence and
// association on the first start, splash, main window, command line. Null when the
// licence was declined (nothing is stored then).
std::unique_ptr<frmMain> StartProgram(const QString& commandLine);

} // namespace manager
