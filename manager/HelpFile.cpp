/*
 * Finds the help index beside the program or in the installed place and opens it. It uses a
 * replaceable opener, or by default a watched desktop opener. In the watched case,
 * ShellOpen::OpenWatched returns a descriptor, and an OpenerWatch owned by the application waits
 * on it through the event loop, then reports a nonzero status once the opener ends. A missing file
 * or an opener that fails to start is reported at once in a message box.
 */
#include "HelpFile.h"

#include "AppSettings.h"
#include "ShellOpen.h"
#include "UserPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

namespace manager {

namespace {
std::function<bool(const QString&)>& Opener() {
    // Empty unless SetHelpOpener gives one; OpenHelp then uses it instead of the desktop.
    static std::function<bool(const QString&)> opener;
    return opener;
}

void SayNoOpener(QWidget* owner, const QString& path) {
    Prompt().MsgBox(owner,
                    QStringLiteral("No program is set up to open the help page '") + path +
                        QStringLiteral("'. Open it with a web browser."),
                    MsgStyle::Exclamation, ProductTitle());
}

// Waits, without blocking the window, for the desktop's opener to end, and tells the
// user when it could not open the page (no browser, no opener at all).
class OpenerWatch : public QObject {
public:
    OpenerWatch(platform::UniqueFd report, QWidget* owner, QString path)
        : QObject(QCoreApplication::instance()), report_(std::move(report)), owner_(owner),
          path_(std::move(path)), notifier_(report_.Get(), QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, &OpenerWatch::Ended);
    }

private:
    void Ended() {
        // Disabled first, so the notifier cannot fire again while the descriptor is read and
        // closed.
        notifier_.setEnabled(false);
        int status = 0;
        const ssize_t got = ::read(report_.Get(), &status, sizeof status);
        report_.Reset();
        // Deleted once control returns to the event loop, after this slot has ended.
        deleteLater();
        // Nothing read: the watcher itself went away; that says nothing about the page.
        if (got == static_cast<ssize_t>(sizeof status) && status != 0)
            SayNoOpener(owner_.data(), path_);
    }

    platform::UniqueFd report_;
    // Becomes null if the window closes first, and the message box is then given a null owner.
    QPointer<QWidget> owner_;
    QString path_;
    QSocketNotifier notifier_;
};
} // namespace

QString HelpIndexPathFrom(const QString& programFolder) {
    const QString beside = programFolder + QStringLiteral("/help/index.htm");
    if (QFileInfo(beside).isFile())
        return beside;
    // KV_HELP_FROM_BINDIR: the installed pages as seen from the programs' folder
    // (cmake/InstallLayout.cmake).
    const QString installed = QStringLiteral(KV_HELP_FROM_BINDIR "/index.htm");
    // An absolute setting is used as it is. A relative one, such as ../share/keepvault/help seen
    // from /usr/bin, is joined and cleaned to /usr/share/keepvault/help/index.htm.
    if (QDir::isAbsolutePath(installed))
        return QDir::cleanPath(installed);
    return QDir::cleanPath(programFolder + u'/' + installed);
}

QString HelpIndexPath() {
    return HelpIndexPathFrom(QCoreApplication::applicationDirPath());
}

bool OpenHelp(QWidget* owner) {
    const QString path = HelpIndexPath();
    if (!QFileInfo(path).isFile()) {
        Prompt().MsgBox(owner, QStringLiteral("'") + path + QStringLiteral("' not found!"),
                        MsgStyle::Exclamation, ProductTitle());
        return false;
    }
    // When a replaced opener answers false, this is reported at once, since there is nothing to
    // watch.
    if (Opener()) {
        if (Opener()(path))
            return true;
        SayNoOpener(owner, path);
        return false;
    }
    platform::UniqueFd report = platform::ShellOpen::OpenWatched(path.toStdString());
    if (!report.Valid()) {
        SayNoOpener(owner, path);
        return false;
    }
    // The application owns it, and it deletes itself when the opener ends.
    new OpenerWatch(std::move(report), owner, path);
    return true;
}

void InstallHelpKey(QWidget* window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // Window context: F1 works wherever focus is inside this window, and not in other windows.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window] { OpenHelp(window); });
}

void SetHelpOpener(std::function<bool(const QString& path)> opener) {
    Opener() = std::move(opener);
}

} // namespace manager
