// The wizard window's Process page, the run's feedback, and the closing rules.
#include "installer/wizard/frmex.h"

#include "installer/script/SetupScript.h"
#include "installer/wizard/frmexPages.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace installer::wizard {

using installer::PromptAnswer;
using installer::PromptIcon;
using installer::SetupScript;

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Q1 is asked when closing before or during a run, and Q2 when closing an uninstall after the run,
// once an abort is pending.
const char* const Q1 = "$appname$ $wact$ was not complete.\\n\\nAre you sure you want to exit from "
                       "the $appname$ $wact$ Wizard?";
const char* const Q2 = "$appname$ $wact$ was not complete. If you close $appname$ $wact$ Wizard, "
                       "can not compeletely $wwact2$ $appname$.\\n\\nAre you sure you want to "
                       "exit from the $appname$ $wact$ Wizard?";

} // namespace

// On a revisit after the run has started, only the captions and Next are restored. Otherwise the
// buttons are disabled, the run hook is called with inRun_ set, and the outcome picks what
// follows: an abort closes the window, a success advances to the next page, and a failure enables
// Next if the result step is listed.
void frmex::PrepareProcess() {
    installer::RunState& run = context_.State;
    installer::WizardFields& fields = context_.Fields;
    const bool resultListed = SetupScript::StepShown(run.StepList, 9);
    if (fields.RunStarted) {
        pages_->cmds[0]->setText(QStringLiteral("&Close"));
        set_button(1, false, -1);
        if (resultListed)
            set_button(2, true, 2);
        return;
    }
    set_button(2, false, -1);
    set_button(1, false, -1);
    // repaint paints at once instead of scheduling, so the disabled buttons show before the hook
    // runs.
    repaint();
    // For an install with a destination, the file selection and the group are rebuilt from the
    // current entries.
    if (!run.UninstallMode && !fields.Destination.empty()) {
        // The selection and the shortcuts follow the entries as they are now, also when
        // the Components or Icon Group page was not shown.
        selection_.collect_files();
        selection_.PrepareIconGroupPage();
    }
    inRun_ = true;
    if (hooks_.StartProcess)
        hooks_.StartProcess();
    inRun_ = false;
    // closed_ was set by CloseWindow during the hook; the Terminate and the deletion that
    // closeEvent deferred happen now that the hook has returned.
    if (closed_) {
        if (terminateAfterRun_ && hooks_.Terminate)
            hooks_.Terminate();
        terminateAfterRun_ = false;
        if (deleteAfterRun_)
            deleteLater();
        return;
    }
    pages_->cmds[0]->setText(QStringLiteral("&Close"));
    if (run.AbortRequested) {
        close();
    } else if (run.RunSucceeded) {
        cmds_Click(2);
    } else if (resultListed) {
        set_button(2, true, 2);
    }
}

void frmex::add_report(const std::string& text, std::int16_t kind) {
    context_.Log.add_report(text, kind);
    pages_->txtsum->setPlainText(Q(context_.Log.Report()));
}

void frmex::set_status(const std::string& text, const std::string& title) {
    pages_->lblstt->setText(Q(text));
    pages_->lblsttl->setText(Q(title));
}

// Out-of-range values are pinned: 120 shows as 100 and -5 as 0.
void frmex::set_progress(int percent) {
    pages_->wbxProgress1->setValue(std::clamp(percent, 0, 100));
}

// A success sets CloseRequested, so a later Form_Unload does not turn the close into an abort.
void frmex::RunEnded() {
    installer::RunState& run = context_.State;
    if (run.RunSucceeded)
        context_.Fields.CloseRequested = true;
    pages_->cmds[0]->setText(QStringLiteral("&Close"));
    pages_->txtsum->setPlainText(Q(context_.Log.Report()));
}

// The buttons are disabled before and after, because the preparation and sync calls between them
// could change them.
void frmex::PrepareUnvisitedPages() {
    set_button(1, false, -1);
    set_button(2, false, -1);
    if (pages_->txtdest->text().isEmpty())
        pages_->txtdest->setText(Q(folderPage_.DefaultFolder()));
    context_.Fields.Destination = pages_->txtdest->text().toStdString();
    folderPage_.check_folder(true, currentStep_);
    selection_.PrepareComponentsPage();
    selection_.collect_files();
    selection_.PrepareIconGroupPage();
    SyncSelectionWidgets();
    SyncGroupWidgets();
    set_button(1, false, -1);
    set_button(2, false, -1);
}

// A close that Form_Unload accepts during the run turns off delete-on-close and sets
// deleteAfterRun_, so the object is not destroyed while the run hook is still on the stack.
void frmex::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (!Form_Unload()) {
        event->ignore();
        return;
    }
    if (inRun_ && testAttribute(Qt::WA_DeleteOnClose)) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        deleteAfterRun_ = true;
    }
    CloseWindow();
    event->accept();
}

// Example: on step 8 mid-run, Yes to Q1 sets AbortRequested and refuses the close. When the run
// returns, PrepareProcess calls close(), and with AbortRequested already set the question is
// skipped and the close goes through. On step 0, or with an abort already pending, no question is
// asked.
bool frmex::Form_Unload() {
    installer::RunState& run = context_.State;
    installer::WizardFields& fields = context_.Fields;
    // Before any run the window counts as busy too: leaving the wizard half way asks.
    const bool installing = !run.RunIdle || !fields.RunStarted;
    if (installing) {
        if (!run.AbortRequested && currentStep_ >= 1) {
            if (Ask(Q1, PromptIcon::Question, PromptAnswer::Yes) != PromptAnswer::Yes) {
                run.AbortRequested = false;
                return false;
            }
            if (currentStep_ == 8 && fields.RunStarted) {
                // The run notices it at its next check; the page then closes the window.
                run.AbortRequested = true;
                run.RunSucceeded = false;
                return false;
            }
        }
        run.AbortRequested = false;
        run.RunIdle = false;
        return true;
    }
    // After the run, a first close with no close request marks an abort. An uninstall then asks
    // Q2, and anything else closes.
    if (!fields.CloseRequested) {
        run.AbortRequested = true;
        fields.CloseRequested = true;
    }
    if (run.UninstallMode && run.AbortRequested) {
        if (Ask(Q2, PromptIcon::Exclamation, PromptAnswer::No) != PromptAnswer::Yes) {
            run.AbortRequested = false;
            return false;
        }
        return true;
    }
    if (run.AbortRequested || fields.RunComplete)
        return true;
    // Reached only with a close already requested, no abort pending and the run not complete: this
    // attempt is refused, but the next one passes the check above.
    run.AbortRequested = true;
    return false;
}

// closed_ is set first, so any later close event is accepted at once; Terminate waits for the run
// to return if one is under way.
void frmex::CloseWindow() {
    installer::RunState& run = context_.State;
    closed_ = true;
    if (hooks_.CloseRun)
        hooks_.CloseRun();
    if (run.BackgroundShown && hooks_.CloseBackground)
        hooks_.CloseBackground();
    if (inRun_)
        terminateAfterRun_ = true;
    else if (hooks_.Terminate)
        hooks_.Terminate();
}

} // namespace installer::wizard
