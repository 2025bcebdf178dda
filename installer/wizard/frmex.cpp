/*
 * Drives the wizard window. frmexPages holds the widgets, the constructor wires their signals to
 * the handlers below, and the edits and check boxes mirror into context_.Fields as they change.
 * Navigation sets currentStep_ and movingForward_. load_page then finds the step to show and lets
 * recheck_pages send the user back to the info (3) or folder (4) page when a check fails. It then
 * sets caption, header, buttons, picture and page. Questions go through context_.Ui, dialogs
 * through prompts_, and requests to the run's owner through hooks_.
 */
#include "installer/wizard/frmex.h"

#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "installer/wizard/frmexPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace installer::wizard {

using installer::PromptAnswer;
using installer::PromptButtons;
using installer::PromptIcon;
using installer::SetupScript;

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

frmex::frmex(installer::ActionContext& context, WizardPrompts& prompts, WizardHooks hooks,
             QWidget* parent)
    : QWidget(parent), context_(context), prompts_(prompts), hooks_(std::move(hooks)),
      selection_(context), stepTitles_(context), infoPage_(context), folderPage_(context),
      readyPage_(context), pages_(std::make_unique<frmexPages>(this)) {
    setObjectName(QStringLiteral("frmex"));
    // Form_Load: the caption before any page, the direction of the first search.
    setWindowTitle(Q(Expand(context_.State.AppName + " $wact$ Wizard")));
    movingForward_ = true;
    // -1 matches no step, so the first ShowBanner always looks for a picture.
    bannerStep_ = -1;
    resize(560, 420);

    frmexPages& p = *pages_;
    // Buttons 0 to 4 are Close/Cancel, Back, Next, Browse and Save, as handled in cmds_Click.
    for (int index = 0; index < 5; ++index)
        connect(p.cmds[static_cast<std::size_t>(index)], &QPushButton::clicked, this,
                [this, index] { cmds_Click(index); });
    connect(p.btnEx, &QToolButton::clicked, this, [this] { btnEx_Click(); });
    connect(p.chkaccept, &QCheckBox::clicked, this, [this] { chkaccept_Click(); });
    connect(p.repairer, &QCheckBox::clicked, this, [this] { repairer_Click(); });
    // These fire on programmatic setText as well, so presets and a /dir destination also reach
    // Fields.
    connect(p.txtdest, &QLineEdit::textChanged, this,
            [this](const QString& text) { context_.Fields.Destination = text.toStdString(); });
    connect(p.txtgroup, &QLineEdit::textChanged, this,
            [this](const QString& text) { context_.Fields.GroupName = text.toStdString(); });
    connect(p.chkdeskicon, &QCheckBox::toggled, this,
            [this](bool on) { context_.Fields.DesktopIcon = on; });
    connect(p.chkrun, &QCheckBox::toggled, this,
            [this](bool on) { context_.Fields.RunAfter = on; });
    connect(p.chkreadme, &QCheckBox::toggled, this,
            [this](bool on) { context_.Fields.ReadmeAfter = on; });
    connect(p.cmbtype, &QComboBox::activated, this, [this](int index) { cmbtype_Click(index); });
    // itemChanged also fires when code changes an item; syncingWidgets_ marks those changes so
    // only the user's changes reach lstcomps_Click.
    connect(p.lstcomps, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!syncingWidgets_)
            lstcomps_Click(pages_->lstcomps->row(item));
    });
    connect(p.lstgroup, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { lstgroup_Click(pages_->lstgroup->row(item)); });
}

frmex::~frmex() = default;

std::string frmex::Expand(const std::string& text) const {
    return installer::TextMacros(context_.State).ExpandText(text);
}

PromptAnswer frmex::Ask(const std::string& text, PromptIcon icon, PromptAnswer defaultButton) {
    return context_.Ui.Ask(Expand(text), PromptButtons::YesNo, icon, defaultButton,
                           context_.State.WizardTitle);
}

void frmex::load_page() {
    // StepSearch starts from the step the caller just set and searches in the last direction, so
    // steps left out of StepList are skipped both ways.
    currentStep_ =
        installer::StepTitles::StepSearch(context_.State.StepList, currentStep_, movingForward_);
    show_title();
    // A failed check has shown the page it belongs to; nothing more to do here.
    if (recheck_pages())
        return;
    frmexPages& p = *pages_;
    // Step 8, the Process page, offers Cancel; the other pages offer Close.
    p.cmds[0]->setText(currentStep_ == 8 ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
    show_header();
    // The page stack is indexed by step number, so its order must match the steps.
    p.picfixer->setCurrentIndex(currentStep_);
    // Close and Back start enabled and Next disabled; check_folder and the accept box are among
    // what enable Next again.
    set_button(0, true, -1);
    set_button(1, true, -1);
    set_button(2, false, -1);
    ShowBanner();
    PreparePage();
    update();
}

void frmex::show_title() {
    setWindowTitle(Q(stepTitles_.WizardCaption(currentStep_)));
}

void frmex::show_header() {
    pages_->lbltle->setText(Q(stepTitles_.PageTitle(currentStep_)));
    pages_->lbldes->setText(Q(stepTitles_.PageDescription(currentStep_)));
    if (currentStep_ == 0)
        pages_->lblwel->setText(Q(stepTitles_.WelcomeText()));
}

// Returns true only after sending the user back. With step 3 shown, any target from 4 on needs
// valid names; with step 4 shown, any target past 4 needs a valid folder. Example: Next from step
// 5 with an empty required name sets step 3 and reloads; that reload passes, since 3 < 4, and
// shows the info page.
bool frmex::recheck_pages() {
    // Entering the Process page of an installation checks too: otherwise a required name
    // would be skipped and the names typed would not reach the run.
    const bool beforeRun =
        currentStep_ == 8 && !context_.State.UninstallMode && !context_.Fields.RunStarted;
    // Steps past 7 are not checked, except the Process page before an installation starts.
    if (currentStep_ > 7 && !beforeRun)
        return false;
    const std::string& steps = context_.State.StepList;
    if (SetupScript::StepShown(steps, 3) && currentStep_ >= 4 && !check_info()) {
        currentStep_ = 3;
        load_page();
        return true;
    }
    if (SetupScript::StepShown(steps, 4) && currentStep_ > 4 && !check_folder(false)) {
        currentStep_ = 4;
        load_page();
        return true;
    }
    // From step 6 on the file selection is collected before the page is prepared.
    if (currentStep_ >= 6)
        selection_.collect_files();
    return false;
}

bool frmex::check_info() {
    // Each field takes whether its edit is shown, its text and its label's text.
    std::array<installer::InfoField, 2> fields;
    fields[0] = {!pages_->txtfname->isHidden(), pages_->txtfname->text().toStdString(),
                 pages_->lbls6->text().toStdString(), 0};
    fields[1] = {!pages_->txtlname->isHidden(), pages_->txtlname->text().toStdString(),
                 pages_->lbls7->text().toStdString(), 0};
    // A page never prepared shows its presets.
    if (pages_->lbls6->text().isEmpty()) {
        infoPage_.PrepareInfoFields(fields);
        pages_->txtfname->setText(Q(fields[0].Text));
        pages_->txtlname->setText(Q(fields[1].Text));
    }
    return infoPage_.check_info(fields);
}

bool frmex::check_folder(bool quiet) {
    const installer::FolderCheck check = folderPage_.check_folder(quiet, currentStep_);
    // Not every check touches Next; when one does, focus moves to Next only if asked.
    if (check.SetsNext)
        set_button(2, check.NextEnabled, check.FocusNext ? 2 : -1);
    return check.Ok;
}

void frmex::set_button(int index, bool enabled, int focus) {
    QPushButton* button = pages_->cmds[static_cast<std::size_t>(index)];
    button->setEnabled(enabled);
    // A focus index outside 0 to 4, such as -1, only changes the enabled state; a disabled target
    // leaves the focus where it is.
    if (focus >= 0 && focus < 5) {
        QPushButton* target = pages_->cmds[static_cast<std::size_t>(focus)];
        if (target->isEnabled()) {
            target->setFocus();
            target->setDefault(true);
        }
    }
}

void frmex::ShowBanner() {
    installer::RunState& run = context_.State;
    // Skipped without a background, when this step's picture is already up, or when no hook is
    // set.
    if (!run.BackgroundShown || bannerStep_ == currentStep_ || !hooks_.ShowBannerPicture)
        return;
    // Reads "Bmp" from the section named after the step, e.g. "Step5", expands its macros and
    // passes it through CollapseBackslashes and HostFolder.
    const std::string picture = folderPage_.HostFolder(installer::TextMacros::CollapseBackslashes(
        Expand(run.Script().ReadScriptValue("Step" + std::to_string(currentStep_), "Bmp", 0, ""))));
    if (!picture.empty() && run.IO.FileExist(picture)) {
        hooks_.ShowBannerPicture(picture);
        // Set only on success, so a missing picture is looked for again on the next visit.
        bannerStep_ = currentStep_;
    }
}

void frmex::cmds_Click(int index) {
    switch (index) {
    case 0:
        close();
        break;
    case 1:
        // Back and Next move one step and set the direction, so load_page's search skips hidden
        // steps the same way.
        movingForward_ = false;
        --currentStep_;
        load_page();
        break;
    case 2:
        movingForward_ = true;
        ++currentStep_;
        load_page();
        break;
    case 3: {
        const std::string chosen = prompts_.AskFolder("Select a Directory");
        // A cancelled dialog, or a folder that does not exist on the host, changes nothing.
        if (chosen.empty() || !context_.State.IO.DirExist(folderPage_.HostFolder(chosen)))
            break;
        pages_->txtdest->setText(Q(folderPage_.BrowsedFolder(chosen, currentStep_)));
        // A quiet check of the browsed folder, which may enable Next.
        check_folder(true);
        break;
    }
    case 4: {
        // The pairing in AskSaveFile turns this into the entry "*.txt (ASCII Text Files) (*.txt)".
        const std::string file = prompts_.AskSaveFile("*.txt (ASCII Text Files)|*.txt");
        if (!file.empty())
            SaveReport(file);
        break;
    }
    default:
        break;
    }
}

void frmex::btnEx_Click() {
    prompts_.OpenUrl(readyPage_.WebLink());
}

void frmex::chkaccept_Click() {
    const bool checked = pages_->chkaccept->isChecked();
    // Checked: Next is enabled and focused. Unchecked: Next is disabled and the focus goes to
    // Back.
    context_.State.AcceptState = checked ? 1 : 0;
    if (checked)
        set_button(2, true, 2);
    else
        set_button(2, false, 1);
}

void frmex::repairer_Click() {
    installer::RunState& run = context_.State;
    // Counts only in uninstall mode; the title and header are redrawn with the new choice.
    run.RepairChosen = pages_->repairer->isChecked() && run.UninstallMode;
    show_title();
    show_header();
    if (run.BackgroundShown && hooks_.RepaintBackground)
        hooks_.RepaintBackground();
}

void frmex::keyPressEvent(QKeyEvent* event) {
    // Escape acts only on the Process page (step 8), where it cancels; elsewhere it is swallowed
    // so the window stays open.
    if (event->key() == Qt::Key_Escape) {
        if (currentStep_ == 8)
            cmds_Click(0);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the focused button, else Next, as in a dialog.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        // A focused widget that is no button, such as an edit or a list, leaves Next as the
        // target; a hidden or disabled target ignores the key.
        QPushButton* target = focused != nullptr ? focused : pages_->cmds[2];
        if (target->isEnabled() && target->isVisibleTo(this))
            target->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmex::changeEvent(QEvent* event) {
    // Minimizing the wizard hides the background, and restoring it shows the background again.
    if (event->type() == QEvent::WindowStateChange && context_.State.BackgroundShown &&
        hooks_.ShowBackground)
        hooks_.ShowBackground(!isMinimized());
    QWidget::changeEvent(event);
}

} // namespace installer::wizard
