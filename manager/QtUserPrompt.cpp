/*
 * Connects the program's questions to real Qt windows. Numeric message-box styles are decoded into
 * buttons, an icon and a default button, and the clicked button is mapped back to an answer
 * number. The program's own dialogs are run modally, and each one's answer is read after exec
 * returns. Filters written as "description|pattern" become Qt filter strings, and the open and
 * save file dialogs are built from them. The Make functions only build a window without showing
 * it, so a caller can inspect or drive it before it is run.
 */
#include "QtUserPrompt.h"

#include "frmNew.h"
#include "frmOptions.h"
#include "frmextract.h"
#include "frmlic.h"
#include "frmmsgs.h"
#include "frmpass.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>

namespace manager {

namespace {

// A button list in display order, plus the button that Esc or closing the box counts as.
struct ButtonSet {
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton escape;
};

// The low three bits of the style pick the set. For example, 307 (256 + 48 + 3) gives 307 & 7 = 3,
// so Yes/No/Cancel with Cancel on Esc. The values 0, 6 and 7 all fall through to a lone OK.
ButtonSet ButtonsOf(int style) {
    switch (style & 7) {
    case 1:
        return {{QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel};
    case 2:
        return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Abort};
    case 3:
        return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel};
    case 4:
        return {{QMessageBox::Yes, QMessageBox::No}, QMessageBox::No};
    case 5:
        return {{QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Cancel};
    default:
        return {{QMessageBox::Ok}, QMessageBox::Ok};
    }
}

// Bits 4 to 6 of the style pick the icon. For 307, 307 & 0x70 = 48 gives Warning. Any combination
// not listed, such as 80, shows no icon.
QMessageBox::Icon IconOf(int style) {
    switch (style & 0x70) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

std::unique_ptr<QMessageBox> QtUserPrompt::MakeMessageBox(QWidget* owner, const QString& text,
                                                          int style, const QString& title) {
    auto box = std::make_unique<QMessageBox>(owner);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    // The box shows plain text, so markup in the message stays literal, and CR LF pairs become
    // single line breaks.
    box->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box->setIcon(IconOf(style));
    const ButtonSet set = ButtonsOf(style);
    for (QMessageBox::StandardButton button : set.buttons)
        box->addButton(button);
    box->setEscapeButton(set.escape);
    // Bits 8 and 9 give the default button's index. For 307, (307 >> 8) & 3 = 1, so No. An index
    // past the end of the set falls back to the first button: OkCancel with 512 gives 2, which is
    // not below 2, so OK.
    const auto defaultIndex = static_cast<qsizetype>((style >> 8) & 3);
    box->setDefaultButton(set.buttons[defaultIndex < set.buttons.size() ? defaultIndex : 0]);
    // Ctrl+C copies the whole message, as message boxes do on Windows, so that a user can
    // paste it into a report.
    auto* copy = new QShortcut(QKeySequence::Copy, box.get());
    // The shortcut is a child of the box and the connection's context is the box, so the captured
    // pointer is only used while the box exists.
    QObject::connect(copy, &QShortcut::activated, box.get(), [shown = box.get()] {
        QGuiApplication::clipboard()->setText(CopiedText(*shown));
    });
    return box;
}

// Each button's text appears in the box's order with mnemonic ampersands removed and three spaces
// after it. With buttons labelled "OK" and "Cancel", the button line reads "OK   Cancel   ".
QString QtUserPrompt::CopiedText(const QMessageBox& box) {
    const QString line = QStringLiteral("---------------------------\n");
    QString buttons;
    for (QAbstractButton* button : box.buttons())
        buttons += button->text().remove(u'&') + QStringLiteral("   ");
    return line + box.windowTitle() + u'\n' + line + box.text() + u'\n' + line + buttons + u'\n' +
           line;
}

// Abort, Retry and Ignore have no MsgAnswer names and return 3, 4 and 5. Any other button,
// including NoButton, counts as Cancel.
int QtUserPrompt::AnswerOf(int standardButton) {
    switch (standardButton) {
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    default:
        return MsgAnswer::Cancel;
    }
}

// The box is destroyed when this returns, together with its copy shortcut.
int QtUserPrompt::MsgBox(QWidget* owner, const QString& text, int style, const QString& title) {
    auto box = MakeMessageBox(owner, text, style, title);
    box->exec();
    const auto clicked = box->standardButton(box->clickedButton());
    // Closing the box by its window frame clicks no button. That case is then answered as the
    // escape button would be, or as Cancel when the box has none.
    if (clicked == QMessageBox::NoButton)
        return AnswerOf(box->escapeButton() ? box->standardButton(box->escapeButton())
                                            : QMessageBox::Cancel);
    return AnswerOf(clicked);
}

QString QtUserPrompt::AskPassword(QWidget* owner, const QString& comment, const QString& path) {
    // A minimised main window comes back first, so the question is not hidden.
    if (owner && owner->window()->isMinimized())
        owner->window()->showNormal();
    // The dialog lives on the stack only until its answer has been read.
    frmpass dialog(owner, comment, path);
    dialog.exec();
    return dialog.Answer();
}

ExtractAnswer QtUserPrompt::AskExtractOptions(QWidget* owner, const QString& defaultFolder,
                                              bool rowsSelected) {
    frmextract dialog(owner, defaultFolder, rowsSelected);
    dialog.exec();
    return dialog.Answer();
}

int QtUserPrompt::ShowChoiceDialog(QWidget* owner, const QString& message) {
    frmmsgs dialog(owner, message);
    dialog.exec();
    return dialog.Choice();
}

NewArchiveAnswer QtUserPrompt::AskNewArchive(QWidget* owner) {
    frmNew dialog(owner);
    dialog.exec();
    return dialog.Answer();
}

OptionsAnswer QtUserPrompt::AskOptions(QWidget* owner, bool toolbarShown, bool statusBarShown) {
    // The main window stores and applies the answer (bars and association) itself.
    const auto dialog = frmOptions::AnswerOnly(owner);
    dialog->SetBarStates(toolbarShown, statusBarShown);
    dialog->exec();
    return dialog->Answer();
}

bool QtUserPrompt::AcceptLicence(QWidget* owner) {
    frmlic dialog(owner);
    // Any result other than Accepted, including closing the window, counts as declining.
    return dialog.exec() == QDialog::Accepted;
}

// Parts are read in pairs, and an odd last part is dropped. For example, "Text
// files|*.txt;*.log|All files|*.*" gives "Text files (*.txt *.log);;All files (*.*)".
QString QtUserPrompt::QtFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters.append(parts[i].trimmed() + QStringLiteral(" (") + patterns.simplified() +
                       QStringLiteral(")"));
    }
    // A non-blank filter with no pair, such as one without "|", is kept whole as a single filter.
    // A blank filter gives an empty string, which means no filter.
    if (filters.isEmpty() && !filter.trimmed().isEmpty())
        filters.append(filter.trimmed());
    return filters.join(QStringLiteral(";;"));
}

QStringList QtUserPrompt::ShowOpenDialog(QWidget* owner, const QString& title,
                                         const QString& filter, bool multiSelect) {
    const auto dialog = MakeOpenDialog(owner, title, filter, multiSelect);
    // A cancelled dialog gives an empty list, which the interface reads as cancelled.
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

std::unique_ptr<QFileDialog> QtUserPrompt::MakeOpenDialog(QWidget* owner, const QString& title,
                                                          const QString& filter, bool multiSelect) {
    // No start directory is given, so the dialog opens where Qt chooses.
    auto dialog = std::make_unique<QFileDialog>(owner, title, QString(), QtFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The files chosen for Add Files are added, so the button says so.
    if (title == QStringLiteral("Add Files"))
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    return dialog;
}

QString QtUserPrompt::ShowSaveDialog(QWidget* owner, const QString& title, const QString& filter,
                                     const QString& initialName) {
    const auto dialog = MakeSaveDialog(owner, title, filter, initialName);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty string when nothing was selected, matching the cancelled result.
    return dialog->selectedFiles().value(0);
}

std::unique_ptr<QFileDialog> QtUserPrompt::MakeSaveDialog(QWidget* owner, const QString& title,
                                                          const QString& filter,
                                                          const QString& initialName) {
    // The initial name is passed as the dialog's starting location, so the name is shown
    // preselected.
    auto dialog = std::make_unique<QFileDialog>(owner, title, initialName, QtFilter(filter));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QStringList parts = filter.split(u'|');
    static const QRegularExpression onePattern(QStringLiteral("^\\*\\.([A-Za-z0-9]+)$"));
    // A default suffix is set only when the filter is exactly one pair with one alphanumeric
    // "*.ext" pattern. "Text|*.txt" gives "txt". "Text|*.txt;*.log" and a four-part filter set no
    // suffix.
    if (parts.size() == 2) {
        const QRegularExpressionMatch match = onePattern.match(parts[1].trimmed());
        if (match.hasMatch())
            dialog->setDefaultSuffix(match.captured(1));
    }
    return dialog;
}

QString QtUserPrompt::BrowsePath(QWidget* owner, const QString& title, const QString& startFolder) {
    // Qt returns an empty string when the folder dialog is cancelled.
    return QFileDialog::getExistingDirectory(owner, title, startFolder);
}

} // namespace manager
