/*
 * Answers the wizard's folder, save and web-link requests with Qt file dialogs and the platform's
 * shell opener; the dialogs are owned by the active window.
 */
#include "installer/wizard/WizardPrompts.h"

#include "platform/ShellOpen.h"

#include <QApplication>
#include <QFileDialog>

namespace installer::wizard {

// A cancelled dialog gives an empty QString, hence the empty text.
std::string DesktopPrompts::AskFolder(const std::string& title) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(),
                                             QString::fromStdString(title))
        .toStdString();
}

std::string DesktopPrompts::AskSaveFile(const std::string& filter) {
    // "description|pattern" pairs become Qt's "description (pattern)" entries.
    const QString text = QString::fromStdString(filter);
    const QStringList parts = text.split(QLatin1Char('|'));
    QStringList entries;
    // Example: "Text|*.txt|All|*.*" becomes "Text (*.txt);;All (*.*)". A trailing part without a
    // partner fails the at + 1 < size test and is dropped.
    for (qsizetype at = 0; at + 1 < parts.size(); at += 2)
        entries << parts[at] + QStringLiteral(" (") + parts[at + 1] + QStringLiteral(")");
    // The dialog itself asks before replacing a file.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), QString(),
                                        entries.join(QStringLiteral(";;")))
        .toStdString();
}

void DesktopPrompts::OpenUrl(const std::string& url) {
    platform::ShellOpen::Open(url);
}

} // namespace installer::wizard
