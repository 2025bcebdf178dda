// The engine's events: the busy state, the progress dialog, cancel and messages.
#include "AppSettings.h"
#include "ContentsList.h"
#include "ToolbarIcons.h"
#include "UserPrompt.h"
#include "frmMain.h"
#include "frmproc.h"
#include "mdlMain.h"

#include <QApplication>
#include <QLineEdit>

namespace manager {

namespace {
// Window events run inside a process at most this often, and the progress dialog shows
// what changed only then: its bar repaints at once on every new value, which cost a
// large file more than the engine's own work when it followed every percent.
constexpr qint64 kEventIntervalMs = 50;

QString ShortPath(const std::string& path) {
    return QString::fromStdString(IO().TextSmaller(path, 30, "/"));
}

bool IsProcess(std::int32_t operation) {
    return operation == latch::EvAdd || operation == latch::EvExtract ||
           operation == latch::EvRemove;
}
} // namespace

void frmMain::BusyCaption(bool busy) {
    setWindowTitle(ProductTitle() + QStringLiteral(" [") + ShortPath(lserv_.Archive()) +
                   (busy ? QStringLiteral("] (Busy)") : QStringLiteral("]")));
    Text1_->setText(QString::fromStdString(lserv_.Archive()));
}

void frmMain::AllowCancel(bool& allowed) {
    RunFlags& flags = Flags();
    flags.cancelAllowed = allowed;
    lserv_.SetCancelAllowed(allowed);
    if (!allowed)
        lserv_.SetRequestCancel(false);
    if (flags.shutdown) {
        lserv_.SetRequestCancel(true);
        lserv_.SetCancelAllowed(true);
    }
    if (flags.progressShown && proc_)
        proc_->SetCancelAllowed(allowed);
}

void frmMain::Progress(std::int16_t& percent, std::int32_t& operation, std::string& text) {
    RunFlags& flags = Flags();
    SetBusyCursor(true, true);
    if (!IsProcess(operation)) {
        SetStatusText(QString::fromStdString(text), false, false);
        PassCancel();
        return;
    }
    // Lock the window before any event runs, so that nothing queued can start a second
    // command or unload the window under the running engine call.
    if (!flags.progressShown)
        ShowProgressDialog(operation);

    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= kEventIntervalMs) {
        sinceEvents_.restart();
        if (proc_ && (percent != lastPercent_ || text != lastText_)) {
            lastPercent_ = percent;
            lastText_ = text;
            proc_->SetProgress(percent, QString::fromStdString(text));
        }
        QApplication::processEvents();
        PassCancel();
        if (proc_) {
            proc_->SetCancelRequested(Flags().cancelRequested);
            proc_->SetShuttingDown(Flags().shutdown);
        }
    }
    PassCancel();
}

void frmMain::PassCancel() {
    const RunFlags& flags = Flags();
    // Shutting down cancels as soon as the engine allows it, whatever the user said;
    // and an urgent cancel, once set, is never taken back by a plain "no".
    const bool cancel = flags.cancelRequested || flags.shutdown;
    if (cancel || !lserv_.UrgentCancel())
        lserv_.SetRequestCancel(cancel);
    if (flags.shutdown)
        lserv_.SetCancelAllowed(true);
}

void frmMain::ShowProgressDialog(std::int32_t operation) {
    RunFlags& flags = Flags();
    BusyCaption(true);
    flags.progressShown = true;
    disabler(false);
    if (!proc_) {
        proc_ = new frmproc(this, flags.cancelAllowed);
        lastPercent_ = -1;
        lastText_.clear();
        connect(proc_.data(), &frmproc::CancelRequested, this,
                [] { Flags().cancelRequested = true; });
    }
    proc_->SetCancelRequested(flags.cancelRequested);
    proc_->SetShuttingDown(flags.shutdown);
    const int picture = operation == latch::EvAdd ? 3 : operation == latch::EvExtract ? 6 : 7;
    const QString caption = operation == latch::EvAdd       ? QStringLiteral("Addition")
                            : operation == latch::EvExtract ? QStringLiteral("Extraction")
                                                            : QStringLiteral("Deletion");
    proc_->SetPicture(ToolbarIcon(picture, proc_->palette()));
    proc_->setWindowTitle(caption + QStringLiteral(" Process"));
    proc_->show();
    proc_->repaint();
}

void frmMain::CloseProgressDialog() {
    if (proc_) {
        frmproc* dialog = proc_.data();
        proc_.clear();
        dialog->hide();
        dialog->deleteLater();
    }
    Flags().progressShown = false;
}

void frmMain::Complete(std::int32_t& operation) {
    CompleteCleanup(operation);
}

void frmMain::CompleteCleanup(std::int32_t) {
    RunFlags& flags = Flags();
    if (!batch_) {
        if (lserv_.IsOpen())
            BusyCaption(false);
        CloseProgressDialog();
        disabler(true);
        // The progress window took the activation; give it back, with the keys going to
        // the list again (it lost the focus while it was disabled).
        alist_->setFocus();
        if (isVisible() && !Flags().shutdown)
            activateWindow();
        flags.cancelRequested = false;
        flags.busy = false;
        lastPercent_ = -1;
        lastText_.clear();
        sinceEvents_.invalidate();
    }
    SetBusyCursor(false, false);
    if (flags.shutdown)
        RequestClose();
}

void frmMain::RequestClose() {
    // Never unload inside a running engine call: the close runs once it has returned.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void frmMain::Error(std::int32_t&, std::string& message) {
    SetStatusText(QString::fromStdString(message), false, true);
}

void frmMain::FatalError(std::int32_t& operation, std::string& message) {
    // Engine texts carry paths, not macros.
    const QString text = QString::fromStdString(message);
    // Kept for the window's own message about the failed step, which then gives the
    // engine's reasons (no free space, then what became of the file) instead of a guess.
    if ((operation == latch::EvOpen || operation == latch::EvAdd) && !engineFailure_.contains(text))
        engineFailure_ += (engineFailure_.isEmpty() ? QString() : ExpandMacros("/n")) + text;
    if (operation == latch::EvArchive) {
        Prompt().MsgBox(this, text, MsgStyle::Critical, ProductTitle());
    } else if (IsProcess(operation) && !batch_) {
        Prompt().MsgBox(this, text, MsgStyle::Exclamation, ProductTitle());
    }
}

void frmMain::InvalidPath(std::string& path, std::string&, std::int32_t&) {
    if (lserv_.UrgentCancel())
        return;
    const QString text =
        QStringLiteral("Invalid working path: '") + QString::fromStdString(path) +
        ExpandMacros(QStringLiteral(
            "', path is not accessible./nCheck default work/temp, extract and review folders in "
            "the Option dialog./n/nIt's highly recommended to close the archive to prevent data "
            "lossing./nDo you want to try closing archive now?"));
    if (Prompt().MsgBox(this, text, MsgStyle::YesNo | MsgStyle::Critical, ProductTitle()) ==
        MsgAnswer::Yes)
        lserv_.SetUrgentCancel(true);
}

void frmMain::CheckUrgentCancel() {
    if (lserv_.UrgentCancel())
        RequestClose();
}

void frmMain::ShowContents() {
    alist_->SetShuttingDown(Flags().shutdown);
    if (Flags().shutdown)
        return;
    alist_->ShowContents(lserv_);
}

} // namespace manager
