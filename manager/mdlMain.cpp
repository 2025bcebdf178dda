/*
 * Holds process-wide state: the run flags, a guarded pointer to the main window and the record of
 * the override cursor. StartProgram keeps the start-up order: first-start licence and association,
 * the optional splash, creating and loading the main window, then rescheduling the splash fade.
 * UnloadAllWindows marks shutdown and closes every other visible top-level window.
 */
#include "mdlMain.h"

#include "AppSettings.h"
#include "ArchiveAssociation.h"
#include "UserPrompt.h"
#include "frmMain.h"
#include "frmsplash.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>

namespace manager {

namespace {
RunFlags flags;
QPointer<frmMain> mainWindow;
bool cursorOverridden = false;
Qt::CursorShape cursorShape = Qt::ArrowCursor;
const QString kOptions = QStringLiteral("Options");
} // namespace

RunFlags& Flags() {
    return flags;
}

void ResetFlags() {
    flags = RunFlags{};
}

void SetBusyCursor(bool busy, bool background) {
    // Restores only when an override is in place, so extra "not busy" calls do nothing.
    if (!busy) {
        if (cursorOverridden)
            QApplication::restoreOverrideCursor();
        cursorOverridden = false;
        return;
    }
    // Called for every chunk of a process: change the cursor only when it differs.
    const Qt::CursorShape shape = background ? Qt::BusyCursor : Qt::WaitCursor;
    if (cursorOverridden) {
        if (cursorShape != shape)
            QApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QApplication::setOverrideCursor(QCursor(shape));
        cursorOverridden = true;
    }
    // Kept so the next call can compare. For example, two background calls in a row set BusyCursor
    // only once, and a later foreground call switches it to WaitCursor.
    cursorShape = shape;
}

void UnloadAllWindows() {
    flags.shutdown = true;
    // Each round closes what is still up; a window may open another while closing.
    for (int round = 0; round < 10; ++round) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != mainWindow.data())
                window->close();
        }
        // Lets the close events run before the windows are counted.
        QApplication::processEvents();
        int loaded = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            loaded += window->isVisible() ? 1 : 0;
        if (loaded <= 1)
            break;
    }
}

frmMain* MainWindow() {
    return mainWindow.data();
}

void SetMainWindow(frmMain* window) {
    mainWindow = window;
}

bool OpenArchiveFile(const QString& path, const QString& password) {
    frmMain* window = MainWindow();
    return window != nullptr && window->OpenArchiveFile(path, password);
}

QString CommandLinePath(const QStringList& arguments) {
    // Joins every argument after the program name with spaces and removes all double quotes. For
    // example, the arguments my and "file.tva" give my file.tva. With no arguments the path is
    // empty.
    return arguments.mid(1).join(u' ').remove(u'"');
}

std::unique_ptr<frmMain> StartProgram(const QString& commandLine) {
    SetBusyCursor(true, true);
    if (GetAppSetting(kOptions, QStringLiteral("Accosiate"), {}).isEmpty()) {
        // The first start: the licence first, so that a user who declines leaves nothing
        // behind; then the association.
        if (!Prompt().AcceptLicence(nullptr)) {
            SetBusyCursor(false, false);
            // If the licence is declined, no main window is made and main returns 0 without
            // running the event loop.
            return nullptr;
        }
        SaveAppSetting(kOptions, QStringLiteral("Accosiate"), QStringLiteral("1"));
        AssociateArchiveType(false);
    }
    const bool splash = SettingNumber(GetAppSetting(kOptions, QStringLiteral("DisplaySplash"),
                                                    QStringLiteral("1"))) == 1;
    if (splash) {
        frmsplash* window = LoadSplash();
        window->Timer().setInterval(4500);
        window->show();
        window->repaint();
        window->raise();
        window->Timer().start();
    }
    SetBusyCursor(false, false);
    // The busy cursor is released while the main window loads, then set again briefly while the
    // splash is rescheduled.
    auto window = std::make_unique<frmMain>();
    SetMainWindow(window.get());
    window->LoadForm(commandLine);
    SetBusyCursor(true, true);
    if (splash) {
        // Checked again because the splash may have closed and been deleted in the meantime.
        if (frmsplash* up = Splash()) {
            // The fade begins 1.5 s after the main window is up.
            up->Timer().stop();
            up->Timer().setInterval(1500);
            up->Timer().start();
        }
    }
    SetBusyCursor(false, false);
    return window;
}

} // namespace manager
