// The wizard window's page preparations, run by load_page for the page shown.
#include "installer/wizard/frmex.h"

#include "installer/script/SetupScript.h"
#include "installer/script/TextMacros.h"
#include "installer/wizard/frmexPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <fstream>
#include <iterator>
#include <sstream>

namespace installer::wizard {

using installer::SetupScript;
using installer::TextMacros;

namespace {

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Any step outside 0 to 8, including 9, falls to the Result page.
void frmex::PreparePage() {
    switch (currentStep_) {
    case 0:
        PrepareWelcome();
        break;
    case 1:
        PrepareLicence();
        break;
    case 2:
        PrepareReadme();
        break;
    case 3:
        PrepareInformation();
        break;
    case 4:
        PrepareDirectory();
        break;
    case 5:
        PrepareComponents();
        break;
    case 6:
        PrepareIconGroup();
        break;
    case 7:
        PrepareReady();
        break;
    case 8:
        PrepareProcess();
        break;
    default:
        PrepareResult();
        break;
    }
}

// The repair box is offered only in uninstall mode, and only if a repair was offered before or the
// script's Gantry/Repair value is a yes-word. On every visit Back is disabled and Next enabled.
void frmex::PrepareWelcome() {
    installer::RunState& run = context_.State;
    if (run.UninstallMode &&
        (run.RepairOffered ||
         SetupScript::IsYesWord(run.Script().ReadScriptValue("Gantry", "Repair", 0, "")))) {
        // Remembered, so a later visit offers the box again without reading the script.
        run.RepairOffered = true;
        pages_->repairer->setText(Q(Expand("&Repair the $app$ links and icons only.")));
        // Checked when "/repair" asked for it, or when the user checked it before.
        pages_->repairer->setChecked(run.RepairChosen);
        pages_->repairer->setVisible(true);
        // Run once here so the box's current state takes effect without a user click.
        repairer_Click();
    }
    set_button(1, false, -1);
    set_button(2, true, 2);
}

// The name is resolved through HostFolder; an empty path, a missing file or a failed open leaves
// the box as it was. The file is read whole, in binary mode so line ends are not translated, then
// set as UTF-8 text.
void frmex::load_text(QPlainTextEdit* box, const std::string& file) {
    const std::string path = folderPage_.HostFolder(file);
    if (path.empty() || !context_.State.IO.FileExist(path))
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::ostringstream text;
    text << in.rdbuf();
    box->setPlainText(Q(text.str()));
}

// Text and caption are filled only while empty, so a return to this page neither rereads the file
// nor resets the caption. The caption falls back to the given default when the script has no Step1
// "set" value. chkaccept_Click runs on every visit with the box's current state.
void frmex::PrepareLicence() {
    const SetupScript script = context_.State.Script();
    if (pages_->txtlic->toPlainText().isEmpty())
        load_text(pages_->txtlic, TextMacros::CollapseBackslashes(
                                      Expand(script.ReadScriptValue("Step1", "file", 0, ""))));
    if (pages_->chkaccept->text().isEmpty())
        pages_->chkaccept->setText(Q(Expand(script.ReadScriptValue(
            "Step1", "set", 0, "&I accept the terms of License Agreement."))));
    chkaccept_Click();
}

void frmex::PrepareReadme() {
    if (pages_->txtreadme->toPlainText().isEmpty())
        load_text(pages_->txtreadme,
                  TextMacros::CollapseBackslashes(
                      Expand(context_.State.Script().ReadScriptValue("Step2", "file", 0, ""))));
    set_button(2, true, 2);
}

void frmex::PrepareInformation() {
    frmexPages& p = *pages_;
    // An empty first label marks the first visit. The fields are seeded from the boxes' current
    // text so PrepareInfoFields starts from what they hold.
    if (p.lbls6->text().isEmpty()) {
        std::array<installer::InfoField, 2> fields;
        fields[0].Text = p.txtfname->text().toStdString();
        fields[1].Text = p.txtlname->text().toStdString();
        infoPage_.PrepareInfoFields(fields);
        QLabel* labels[2] = {p.lbls6, p.lbls7};
        QLineEdit* boxes[2] = {p.txtfname, p.txtlname};
        for (std::size_t k = 0; k < 2; ++k) {
            labels[k]->setVisible(fields[k].Visible);
            boxes[k]->setVisible(fields[k].Visible);
            boxes[k]->setText(Q(fields[k].Text));
            // A MaxLength of 0 or less becomes 32767, QLineEdit's own default limit.
            boxes[k]->setMaxLength(fields[k].MaxLength > 0 ? fields[k].MaxLength : 32767);
            labels[k]->setText(Q(fields[k].Label));
        }
    }
    set_button(2, true, 2);
}

// Browse and the edit box are enabled or disabled together. The default folder fills the box only
// while it is empty, so a typed path survives Back and Next. The folder is then checked with quiet
// set to true.
void frmex::PrepareDirectory() {
    const bool changeable = folderPage_.FolderChangeable();
    pages_->cmds[3]->setEnabled(changeable);
    pages_->txtdest->setEnabled(changeable);
    if (pages_->txtdest->text().isEmpty())
        pages_->txtdest->setText(Q(folderPage_.DefaultFolder()));
    check_folder(true);
}

// Copies SelectionState into the widgets, with syncingWidgets_ true for the whole copy. The
// combo's signals are blocked so setting its index does not run cmbtype_Click again. The list is
// not blocked, so changes from setCheckState arrive while syncingWidgets_ is still set.
void frmex::SyncSelectionWidgets() {
    const installer::SelectionState& state = selection_.State();
    frmexPages& p = *pages_;
    syncingWidgets_ = true;
    {
        const QSignalBlocker blockType(p.cmbtype);
        // Items are rebuilt only when the counts differ: with 3 type names and 3 items only the
        // index is set, but with 4 names the combo is cleared and refilled.
        if (p.cmbtype->count() != static_cast<int>(state.TypeEntries.size())) {
            p.cmbtype->clear();
            for (const std::string& name : state.TypeEntries)
                p.cmbtype->addItem(Q(name));
        }
        p.cmbtype->setCurrentIndex(state.SelectedType);
    }
    if (p.lstcomps->count() != static_cast<int>(state.ComponentEntries.size())) {
        p.lstcomps->clear();
        for (const std::string& name : state.ComponentEntries) {
            auto* item = new QListWidgetItem(Q(name), p.lstcomps);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        }
    }
    // ComponentSelected is indexed by list row, so it must have at least as many entries as the
    // list.
    for (int j = 0; j < p.lstcomps->count(); ++j)
        p.lstcomps->item(j)->setCheckState(
            state.ComponentSelected[static_cast<std::size_t>(j)] ? Qt::Checked : Qt::Unchecked);
    p.lbls2->setText(Q(state.Description));
    syncingWidgets_ = false;
}

// The state changes first, and the widgets are then redrawn from it, not the other way round.
void frmex::cmbtype_Click(int index) {
    selection_.SelectType(index);
    SyncSelectionWidgets();
}

// Rows outside ComponentSelected are ignored. The row's check is copied into the state before
// selection_.lstcomps_Click runs, so that call sees the new value. The resync after it may change
// other rows' checks.
void frmex::lstcomps_Click(int row) {
    installer::SelectionState& state = selection_.State();
    if (row < 0 || row >= static_cast<int>(state.ComponentSelected.size()))
        return;
    state.ComponentSelected[static_cast<std::size_t>(row)] =
        pages_->lstcomps->item(row)->checkState() == Qt::Checked;
    selection_.lstcomps_Click(row);
    SyncSelectionWidgets();
}

void frmex::PrepareComponents() {
    selection_.PrepareComponentsPage();
    SyncSelectionWidgets();
    set_button(2, true, 2);
}

void frmex::SyncGroupWidgets() {
    const installer::SelectionState& state = selection_.State();
    frmexPages& p = *pages_;
    if (p.lstgroup->count() != static_cast<int>(state.GroupEntries.size())) {
        p.lstgroup->clear();
        for (const std::string& name : state.GroupEntries)
            p.lstgroup->addItem(Q(name));
    }
    // The text is rewritten only when it differs from GroupName, so an edit that already matches
    // is left alone.
    if (p.txtgroup->text().toStdString() != context_.Fields.GroupName)
        p.txtgroup->setText(Q(context_.Fields.GroupName));
    p.lstgroup->setEnabled(state.GroupEnabled);
    p.txtgroup->setEnabled(state.GroupEnabled);
}

void frmex::lstgroup_Click(int row) {
    selection_.lstgroup_Click(row);
    SyncGroupWidgets();
}

void frmex::PrepareIconGroup() {
    selection_.PrepareIconGroupPage();
    SyncGroupWidgets();
    set_button(2, true, 2);
}

// The boxes follow the order of ReadyOptions: 0 desktop icon, 1 start, 2 readme. Example: a
// desktop option with no preset is unchecked again on every visit, while an unpreset start box
// keeps its state.
void frmex::PrepareReady() {
    const std::array<installer::ReadyOption, 3> options = readyPage_.ReadyOptions();
    QCheckBox* boxes[3] = {pages_->chkdeskicon, pages_->chkrun, pages_->chkreadme};
    for (std::size_t k = 0; k < 3; ++k) {
        // The start option keeps what the user chose unless the script presets it.
        if (options[k].Preset || k != 1)
            boxes[k]->setChecked(options[k].Preset);
        boxes[k]->setVisible(options[k].Visible);
    }
    set_button(2, true, 2);
}

// Save follows SaveVisible, and the summary is refreshed from the log; Back and Next are both
// disabled, so the page can only be left by closing.
void frmex::PrepareResult() {
    pages_->cmds[4]->setVisible(readyPage_.SaveVisible());
    pages_->txtsum->setPlainText(Q(context_.Log.Report()));
    set_button(1, false, -1);
    set_button(2, false, -1);
}

// The file is truncated; if it cannot be opened, nothing is written and no error is shown. The
// summary is written followed by one CRLF.
void frmex::SaveReport(const std::string& file) {
    std::ofstream out(folderPage_.HostFolder(file), std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    out << pages_->txtsum->toPlainText().toStdString() << "\r\n";
}

} // namespace installer::wizard
