#include "HelpFile.h"

#include "AppSettings.h"
#include "UserPrompt.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QUrl>
#include <QWidget>

namespace manager {

namespace {
std::function<bool(const QString&)>& Opener() {
    static std::function<bool(const QString&)> opener;
    return opener;
}
} // namespace

QString HelpIndexPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.htm");
}

bool OpenHelp(QWidget* owner) {
    const QString path = HelpIndexPath();
    if (QFileInfo(path).isFile()) {
        if (Opener())
            return Opener()(path);
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    Prompt().MsgBox(owner, QStringLiteral("'") + path + QStringLiteral("' not found!"),
                    MsgStyle::Exclamation, ProductTitle());
    return false;
}

void InstallHelpKey(QWidget* window) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window] { OpenHelp(window); });
}

void SetHelpOpener(std::function<bool(const QString& path)> opener) {
    Opener() = std::move(opener);
}

} // namespace manager
