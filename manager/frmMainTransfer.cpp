// The archive commands that move files: add files, add a folder, extract, delete.
#include "AppSettings.h"
#include "ArchivePaths.h"
#include "ContentsList.h"
#include "UserPrompt.h"
#include "frmMain.h"
#include "mdlMain.h"

#include <QFileInfo>
#include <limits>

namespace manager {

namespace {
// Runs the main window's file-moving commands against the open archive through lserv_: adding
// picked files, all files of a folder or dropped items, extracting entries into a chosen folder,
// and deleting selected entries. add_files, add_folder and add_dropped all pass each path to
// AddOne, which asks the engine to store it and handles the already-present case. A replace or
// skip answer is kept in decision_ so later files in the same loop can reuse it. batch_ marks a
// run of several files, in which these methods report failures themselves. The add and extract
// loops stop once lserv_ has both RequestCancel and CancelAllowed set.
QString Short(const QString& path, const char* separator = "/") {
    return QString::fromStdString(IO().TextSmaller(path.toStdString(), 30, separator));
}

// Exact bytes with unit ("1,024 Bytes"), also for files past the engine's 32-bit counts.
QString ByteText(qint64 bytes) {
    // The engine's formatter takes a 32-bit count. A 3 GB file (3221225472 bytes) is above
    // 2147483647, so it takes the second branch and is shown as "3221225472 Bytes", without
    // grouping.
    if (bytes <= std::numeric_limits<std::int32_t>::max())
        return QString::fromStdString(IO().FormatByte(static_cast<std::int32_t>(bytes), 0, true));
    return QString::number(bytes) + QStringLiteral(" Bytes");
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A fixed piece of a message with its macros expanded. Paths and names are joined in
// as they are, so that "/n" inside a path never turns into a line break.
QString M(const char* literal) {
    return ExpandMacros(QString::fromLatin1(literal));
}

// canonicalFilePath is empty for a path that does not exist, so two missing paths never count as
// the same file.
bool SameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Turns the choice dialog's return value into a Decision. Any value not listed here, the preset 2
// included, becomes None.
Decision DecisionOf(int choice) {
    switch (choice) {
    case 6:
        return Decision::ReplaceThis;
    case 1:
        return Decision::ReplaceAll;
    case 7:
        return Decision::SkipThis;
    case 5:
        return Decision::SkipAll;
    default:
        return Decision::None;
    }
}
} // namespace

// With an empty list the user picks the files. The cancel request is cleared first, because every
// iteration checks it.
void frmMain::add_files(const QStringList& list) {
    decision_ = Decision::None;
    batch_ = false;
    lserv_.SetRequestCancel(false);
    QStringList files = list;
    if (files.isEmpty()) {
        files = Prompt().ShowOpenDialog(this, QStringLiteral("Add Files"),
                                        QStringLiteral("*.* (All Files)|*.*"), true);
        if (files.isEmpty())
            return;
    }
    // Only a run of two or more files counts as a batch. A single file's failure is then left to
    // the engine's own message, and AddOne asks nothing extra.
    batch_ = files.size() > 1;
    bool stop = false;
    for (const QString& file : std::as_const(files)) {
        if (stop || (lserv_.RequestCancel() && lserv_.CancelAllowed()))
            break;
        AddOne(file, {}, false, stop);
    }
    ShowContents();
    // The closing cleanup event is sent only for a batch, matching batch_ being set above.
    if (files.size() > 1) {
        batch_ = false;
        CompleteCleanup(latch::EvAdd);
    }
    CheckUrgentCancel();
}

// An empty folder argument opens the folder browser. decision_ is reset, so an earlier "all"
// answer does not carry into this command.
void frmMain::add_folder(bool includeSubfolders, const QString& folder) {
    decision_ = Decision::None;
    QString chosen = folder;
    if (chosen.isEmpty()) {
        chosen = Prompt().BrowsePath(
            this,
            QStringLiteral("Select a folder to add entire files") +
                (includeSubfolders ? QStringLiteral(" include subfolders:") : QStringLiteral(":")),
            {});
    }
    // Stored paths are made relative to the chosen folder, which ends in a separator.
    chosen = Q(IO().Diriz(chosen.toStdString()));
    // A folder that does not exist, for example after the browser was cancelled, ends the command
    // before any file is touched.
    if (!IO().DirExist(chosen.toStdString())) {
        CheckUrgentCancel();
        return;
    }
    std::vector<std::string> folders;
    std::int32_t found = 0;
    const std::vector<std::string> files =
        IO().GetAllFiles(chosen.toStdString(), includeSubfolders, "*", folders, found);
    batch_ = true;
    lserv_.SetRequestCancel(false);
    // An empty folder is reported, but the run still goes on to ShowContents and the cleanup event
    // below.
    if (files.empty())
        Prompt().MsgBox(this, QStringLiteral("Folder(s) was empty."), MsgStyle::Information,
                        ProductTitle());
    bool stop = false;
    for (const std::string& file : files) {
        if (stop || (lserv_.RequestCancel() && lserv_.CancelAllowed()))
            break;
        AddOne(Q(file), chosen, true, stop);
    }
    ShowContents();
    batch_ = false;
    CompleteCleanup(latch::EvAdd);
    CheckUrgentCancel();
}

// One file of add_files (inFolder false) or add_folder (inFolder true); stop ends the loop.
void frmMain::AddOne(const QString& file, const QString& base, bool inFolder, bool& stop) {
    // Cleared so a reason left by an earlier file is not shown under this file's message.
    engineFailure_.clear();
    const auto cannotAdd = [&] {
        // Every file that does not get in is told, also inside a batch, where the
        // engine's own message stays silent; so its reason goes under the question.
        QString text =
            QStringLiteral("Can not add '") + Short(file) + QStringLiteral("' to the archive!");
        if (!engineFailure_.isEmpty())
            text += M("/n/n") + engineFailure_;
        const int answer =
            Prompt().MsgBox(this, text, MsgStyle::OkCancel | MsgStyle::Exclamation, ProductTitle());
        // Answering Cancel sets both cancel flags, so the caller's loop check stops the run, and
        // stop ends it at once.
        if (answer == MsgAnswer::Cancel) {
            lserv_.SetRequestCancel(true);
            lserv_.SetCancelAllowed(true);
            stop = true;
        }
    };
    // Never add the open archive into itself.
    if (SameFile(file, ArchiveName()))
        return;
    if (!IO().FileExist(file.toStdString())) {
        // Chosen, then gone before its turn came.
        cannotAdd();
        return;
    }
    // The stored path is worked out from the file and the base folder. For add_files the base is
    // empty.
    const AddTarget target = ArchivePaths::SafeAddTarget(file.toStdString(), base.toStdString());
    if (!target.ok) {
        SetStatusText(Q(target.reason), false, true);
        engineFailure_ = Q(target.reason);
        cannotAdd();
        return;
    }
    // The first attempt overwrites only under ReplaceAll. Any other decision lets the engine
    // report AlreadyPresent so the user can be asked.
    std::int32_t result =
        lserv_.AddFile(file.toStdString(), target.path, decision_ == Decision::ReplaceAll);
    if (result & latch::AlreadyPresent) {
        // With an "all" decision already in force, an entry that is still present is only
        // reported. Inside a folder run this is a status line, so hundreds of files do not raise
        // hundreds of dialogs.
        if (decision_ == Decision::ReplaceAll || decision_ == Decision::SkipAll) {
            const QString text = QStringLiteral("Can not replace '") + Short(file) + u'\'';
            if (inFolder) {
                SetStatusText(text, false, false);
                return;
            }
            if (Prompt().MsgBox(this, text, MsgStyle::OkCancel | MsgStyle::Exclamation,
                                ProductTitle()) == MsgAnswer::Cancel) {
                lserv_.SetRequestCancel(true);
                lserv_.SetCancelAllowed(true);
                stop = true;
            }
            return;
        }
        const LEAFile present = lserv_.GetOverwriteProperties(file.toStdString(), target.path);
        const QString message =
            QStringLiteral("File '") + Q(present.strName) + QStringLiteral("' in folder '") +
            Q(present.strPath) + M("'/nSize: ") + ByteText(present.lngSize) +
            M("/n/nAlready exists in archive. Do you want to replace it with this one?/n/n'") +
            file + M("'/nSize: ") + ByteText(QFileInfo(file).size());
        // The answer is preset to 2 before the dialog. If the dialog leaves it unchanged,
        // DecisionOf turns it into None and the file is kept.
        Flags().choiceAnswer = 2;
        Flags().choiceAnswer = Prompt().ShowChoiceDialog(this, message);
        decision_ = DecisionOf(Flags().choiceAnswer);
        if (decision_ != Decision::ReplaceThis && decision_ != Decision::ReplaceAll)
            return; // kept: asking the engine again would only repeat "already present"
        result = lserv_.AddFile(file.toStdString(), target.path, true);
        // A one-time replace is dropped after use, so the next clash asks again. SkipThis is not
        // in the shortcut above either, so it also asks again.
        if (decision_ == Decision::ReplaceThis)
            decision_ = Decision::None;
    }
    // Only batch failures that are not the already-present case are reported here.
    if ((result & latch::Failure) && !(result & latch::AlreadyPresent) && batch_)
        cannotAdd();
}

// Does nothing when no archive is open. Paths that are neither a folder nor an existing file are
// dropped without notice.
void frmMain::add_dropped(const QStringList& paths) {
    if (!lserv_.IsOpen())
        return;
    QStringList files;
    QStringList folders;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir())
            folders.append(path);
        else if (info.exists())
            files.append(path);
    }
    // Files as with Add Files, each folder as with Add Include Subfolders: the same
    // questions and progress; a cancel ends the whole drop.
    Run([this, &files, &folders] {
        if (!files.isEmpty())
            add_files(files);
        // add_folder clears the cancel request when it starts. This check between folders is
        // therefore what carries a cancel from one folder to the end of the whole drop.
        for (const QString& folder : std::as_const(folders)) {
            if (unloaded_ || Flags().shutdown || lserv_.UrgentCancel() ||
                (lserv_.RequestCancel() && lserv_.CancelAllowed()))
                break;
            add_folder(true, folder);
        }
    });
}

// Asks for a destination and options, then writes the selected entries, or all of them, below that
// destination. Existing files get the same replace or skip questions used when adding.
void frmMain::extract_files() {
    RunFlags& flags = Flags();
    const QList<int> selected = alist_->SelectedItemData();
    flags.extractDestination.clear();
    DialogCaption(QStringLiteral("Extract"));
    const ExtractAnswer answer =
        Prompt().AskExtractOptions(this, ResolveFolder(), !selected.isEmpty());
    DialogCaption({});
    if (answer.Destination.isEmpty()) {
        CheckUrgentCancel();
        return;
    }
    flags.extractDestination = answer.Destination;
    flags.overwriteAll = answer.OverwriteAll;
    // With nothing selected, every entry is extracted, whatever the dialog returned.
    flags.extractAll = answer.ExtractAll || selected.isEmpty();
    // Overwrite-all from the dialog is turned into ReplaceAll up front, so no question is asked
    // for clashing files.
    decision_ = flags.overwriteAll ? Decision::ReplaceAll : Decision::None;

    const std::string destination = answer.Destination.toStdString();
    // The destination is created with all its parents. It is then checked again, because creation
    // can fail on an invalid name.
    IO().MkCascadeDir(destination);
    if (!IO().DirExist(destination)) {
        Prompt().MsgBox(this, QStringLiteral("Invalid folder name, use a valid name."),
                        MsgStyle::Exclamation, ProductTitle());
        CompleteCleanup(latch::EvExtract);
        CheckUrgentCancel();
        return;
    }

    const auto files = lserv_.Files();
    QList<int> rows;
    if (flags.extractAll) {
        for (int i = 0; files && i < static_cast<int>(files->Count()); ++i)
            rows.append(i);
    } else {
        rows = selected;
    }
    batch_ = true;
    lserv_.SetRequestCancel(false);
    for (const int row : std::as_const(rows)) {
        if (lserv_.RequestCancel() && lserv_.CancelAllowed())
            break;
        // Item is indexed from 1, so list row 0 reads item 1. A missing files list or entry skips
        // that row.
        const auto entry = files ? files->Item(static_cast<std::size_t>(row) + 1) : nullptr;
        if (!entry)
            continue;
        // The stored name is preferred. The plain name is used only when the stored name is empty.
        const std::string name =
            entry->strStoredName.empty() ? entry->strName : entry->strStoredName;
        const QString shown = Q(ArchivePaths::JoinEntry(entry->strPath, name));
        const auto cannotExtract = [&] {
            Prompt().MsgBox(this,
                            QStringLiteral("Can not extract '") + Short(shown, "\\") +
                                QStringLiteral("' form the archive!"),
                            MsgStyle::Exclamation, ProductTitle());
        };
        // A stored path or name that would leave the destination is refused; the engine
        // makes the folders below it and never follows a link standing among them.
        const ExtractTarget target =
            ArchivePaths::SafeExtractTarget(destination, entry->strPath, name);
        if (!target.ok) {
            SetStatusText(Q(target.reason), false, true);
            cannotExtract();
            continue;
        }
        const QFileInfo existing(Q(target.file));
        // QFileInfo::exists follows links, so a dangling link reports false. isSymLink catches it
        // so that it still goes through the replace question.
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isDir() && !existing.isSymLink()) {
                cannotExtract();
                continue;
            }
            // SkipAll skips every later clash without asking, unless an earlier ReplaceAll turned
            // on overwriteAll.
            if (decision_ == Decision::SkipAll && !flags.overwriteAll)
                continue;
            if (!flags.overwriteAll) {
                const QString message =
                    QStringLiteral("File: '") + Q(target.file) + M("'/nSize: ") +
                    ByteText(existing.size()) +
                    M("/n/nAlready exists. Do you want to replace it with this one?/n/n'") + shown +
                    M("'/nSize: ") + QString::number(entry->lngSize);
                flags.choiceAnswer = 2;
                flags.choiceAnswer = Prompt().ShowChoiceDialog(this, message);
                const Decision decision = DecisionOf(flags.choiceAnswer);
                if (decision == Decision::None)
                    continue; // a question closed without an answer keeps the file
                decision_ = decision;
                // ReplaceAll also sets overwriteAll, so the remaining clashes are written without
                // asking.
                flags.overwriteAll = decision == Decision::ReplaceAll;
                if (decision == Decision::SkipThis || decision == Decision::SkipAll)
                    continue;
            }
        }
        // Failures here are reported in every case, not only inside a batch.
        if (lserv_.ExtractFileBelow(*entry, destination, target.relative) & latch::Failure)
            cannotExtract();
    }
    batch_ = false;
    CompleteCleanup(latch::EvExtract);
    CheckUrgentCancel();
}

// Deletes the selected entries after a yes or no question that names how many entries will go.
void frmMain::delete_files() {
    const QList<int> selected = alist_->SelectedItemData();
    if (selected.isEmpty()) {
        Prompt().MsgBox(this, QStringLiteral("No file selected to delete!"), MsgStyle::Information,
                        ProductTitle());
        return;
    }
    const qsizetype n = selected.size();
    const QString question =
        QStringLiteral("Are you sure you want to delete") +
        (n > 1 ? QStringLiteral(" these ") + QString::number(n) : QStringLiteral(" this one")) +
        QStringLiteral(" file") + (n > 1 ? QStringLiteral("s") : QString()) +
        QStringLiteral(" from the archive '") + ArchiveName() + QStringLiteral("'?");
    if (Prompt().MsgBox(this, question, MsgStyle::YesNo | MsgStyle::Exclamation, ProductTitle()) !=
        MsgAnswer::Yes)
        return;
    lserv_.SetRequestCancel(false);
    // Sign 1 is set on each selected entry between the engine calls that take sign 1. Selected
    // rows map to items row + 1, as in extract_files.
    lserv_.RemoveFileFromSign(1, true);
    const auto files = lserv_.Files();
    for (const int row : selected) {
        if (const auto entry = files ? files->Item(static_cast<std::size_t>(row) + 1) : nullptr)
            entry->lngSign = 1;
    }
    lserv_.RemoveFileFromSign(1, false);
    lserv_.RemoveFileFromSign(1, true);
    ShowContents();
    CheckUrgentCancel();
}

} // namespace manager
