/*
 * Builds the wizard window's whole widget tree once: a header with a bold title and a wrapped
 * description, a stacked panel holding ten empty page widgets for steps 0 to 9, and a bottom
 * button row. Each Build helper then gives one page its layout and named controls. The constructor
 * must create the pages and the cmds buttons before the Build calls, because BuildDirectory and
 * BuildResult place cmds[3] and cmds[4] inside their pages. Every control is left as a public
 * pointer for the window to fill and read. Because the outer layout is installed on window, every
 * widget added here ends up as a child of window.
 */
#include "installer/wizard/frmexPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace installer::wizard {

namespace {

// Sets the Qt object name and hands back the same pointer, so a control can be created, named and
// stored in one expression; the name lets it be found later with findChild.
template <typename Widget> Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The label is not kept in any member; the page layout it is added to takes it over, so its text
// never changes after it is built.
QLabel* Tip(const char* text) {
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setWordWrap(true);
    return label;
}

} // namespace

// The outer layout is installed on window, so the header, the panel and the buttons all become
// children of window, and Qt deletes them along with it.
frmexPages::frmexPages(QWidget* window) {
    auto* outer = new QVBoxLayout(window);

    auto* header = new QFrame;
    header->setFrameShape(QFrame::StyledPanel);
    auto* headerLayout = new QVBoxLayout(header);
    lbltle = Named(new QLabel, "lbltle");
    QFont bold = lbltle->font();
    bold.setBold(true);
    lbltle->setFont(bold);
    lbldes = Named(new QLabel, "lbldes");
    lbldes->setWordWrap(true);
    headerLayout->addWidget(lbltle);
    headerLayout->addWidget(lbldes);
    outer->addWidget(header);

    picfixer = Named(new QStackedWidget, "picfixer");
    // Pages are added in step order, so a step number picks both pages[step] and the stacked index
    // in picfixer; the stretch of 1 below gives spare height to this panel, not to the header or
    // the buttons.
    for (int step = 0; step < 10; ++step) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("pages%1").arg(step));
        pages[static_cast<std::size_t>(step)] = page;
        picfixer->addWidget(page);
    }
    outer->addWidget(picfixer, 1);

    // The & marks each mnemonic letter; the indexes follow the numbering cmds_Click uses.
    cmds[0] = Named(new QPushButton(QStringLiteral("&Close")), "cmds0");
    cmds[1] = Named(new QPushButton(QStringLiteral("< &Back")), "cmds1");
    cmds[2] = Named(new QPushButton(QStringLiteral("&Next >")), "cmds2");
    cmds[3] = Named(new QPushButton(QStringLiteral("Br&owse...")), "cmds3");
    cmds[4] = Named(new QPushButton(QStringLiteral("&Save...")), "cmds4");
    // With autoDefault off, a focused button does not take the default-button role.
    for (QPushButton* button : cmds)
        button->setAutoDefault(false);

    btnEx = Named(new QToolButton, "btnEx");
    btnEx->setIcon(window->style()->standardIcon(QStyle::SP_DriveNetIcon));
    btnEx->setToolTip(QStringLiteral("Web"));

    // Only Back, Next and Close go in this row; Browse and Save go onto their own pages, so they
    // show only with those pages.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnEx);
    buttons->addStretch(1);
    buttons->addWidget(cmds[1]);
    buttons->addWidget(cmds[2]);
    buttons->addSpacing(12);
    buttons->addWidget(cmds[0]);
    outer->addLayout(buttons);

    BuildWelcome();
    BuildLicence();
    BuildReadme();
    BuildInformation();
    BuildDirectory();
    BuildComponents();
    BuildIconGroup();
    BuildReady();
    BuildProcess();
    BuildResult();
}

// step must be 0 to 9; std::array's operator[] does no bounds check.
QWidget* frmexPages::Page(int step) {
    return pages[static_cast<std::size_t>(step)];
}

// The repair box starts hidden above the welcome text; only the window's welcome preparation shows
// it, when a repair is offered.
void frmexPages::BuildWelcome() {
    auto* layout = new QVBoxLayout(Page(0));
    lblwel = Named(new QLabel, "lblwel");
    lblwel->setWordWrap(true);
    repairer = Named(new QCheckBox, "repairer");
    repairer->setVisible(false);
    layout->addWidget(repairer);
    layout->addWidget(lblwel);
    layout->addStretch(1);
}

// Both controls start empty; the window fills the text and the caption on the first visit and
// leaves them on later visits.
void frmexPages::BuildLicence() {
    auto* layout = new QVBoxLayout(Page(1));
    txtlic = Named(new QPlainTextEdit, "txtlic");
    txtlic->setReadOnly(true);
    chkaccept = Named(new QCheckBox, "chkaccept");
    layout->addWidget(txtlic, 1);
    layout->addWidget(chkaccept);
}

void frmexPages::BuildReadme() {
    auto* layout = new QVBoxLayout(Page(2));
    txtreadme = Named(new QPlainTextEdit, "txtreadme");
    txtreadme->setReadOnly(true);
    layout->addWidget(txtreadme, 1);
}

// A two-row grid with the label in column 0 and its box in column 1; setBuddy makes a mnemonic in
// the label text move focus to the box. The labels get their text later. The stretch on row 2
// keeps the two rows at the top.
void frmexPages::BuildInformation() {
    auto* layout = new QGridLayout(Page(3));
    lbls6 = Named(new QLabel, "lbls6");
    txtfname = Named(new QLineEdit, "txtfname");
    lbls7 = Named(new QLabel, "lbls7");
    txtlname = Named(new QLineEdit, "txtlname");
    lbls6->setBuddy(txtfname);
    lbls7->setBuddy(txtlname);
    layout->addWidget(lbls6, 0, 0);
    layout->addWidget(txtfname, 0, 1);
    layout->addWidget(lbls7, 1, 0);
    layout->addWidget(txtlname, 1, 1);
    layout->setRowStretch(2, 1);
}

// Browse (cmds[3]) is reparented into row 1 beside the destination box, while the label and the
// tip span both columns.
void frmexPages::BuildDirectory() {
    auto* layout = new QGridLayout(Page(4));
    auto* label = new QLabel(QStringLiteral("Installation &Directory:"));
    txtdest = Named(new QLineEdit, "txtdest");
    label->setBuddy(txtdest);
    layout->addWidget(label, 0, 0, 1, 2);
    layout->addWidget(txtdest, 1, 0);
    layout->addWidget(cmds[3], 1, 1);
    layout->addWidget(Tip("Tip: If you select an existing directory, wizard maybe replace files "
                          "with same names by installation files."),
                      2, 0, 1, 2);
    layout->setRowStretch(3, 1);
}

// The component list and its description share the row with equal stretch; top alignment keeps a
// short description level with the top of the list.
void frmexPages::BuildComponents() {
    auto* layout = new QVBoxLayout(Page(5));
    auto* label = new QLabel(QStringLiteral("Component &Type:"));
    cmbtype = Named(new QComboBox, "cmbtype");
    label->setBuddy(cmbtype);
    lstcomps = Named(new QListWidget, "lstcomps");
    lbls2 = Named(new QLabel, "lbls2");
    lbls2->setWordWrap(true);
    lbls2->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* row = new QHBoxLayout;
    row->addWidget(lstcomps, 1);
    row->addWidget(lbls2, 1);
    layout->addWidget(label);
    layout->addWidget(cmbtype);
    layout->addLayout(row, 1);
    layout->addWidget(Tip("Tip: Select a Type or Component for more description."));
}

// The list sits below the name box and takes all spare height.
void frmexPages::BuildIconGroup() {
    auto* layout = new QVBoxLayout(Page(6));
    auto* label = new QLabel(QStringLiteral("&Group Name:"));
    txtgroup = Named(new QLineEdit, "txtgroup");
    label->setBuddy(txtgroup);
    lstgroup = Named(new QListWidget, "lstgroup");
    layout->addWidget(label);
    layout->addWidget(txtgroup);
    layout->addWidget(lstgroup, 1);
    layout->addWidget(
        Tip("Tip: To return to the default group name, select '(Default)' from the list."));
}

// All three option boxes start hidden; the window's Ready preparation decides which to show and
// how to check them.
void frmexPages::BuildReady() {
    auto* layout = new QVBoxLayout(Page(7));
    chkdeskicon = Named(new QCheckBox(QStringLiteral("Add Icon to Desktop")), "chkdeskicon");
    chkrun = Named(new QCheckBox(QStringLiteral("Start application after installation")), "chkrun");
    chkreadme = Named(new QCheckBox(QStringLiteral("View Readme after installation")), "chkreadme");
    for (QCheckBox* box : {chkdeskicon, chkrun, chkreadme}) {
        box->setVisible(false);
        layout->addWidget(box);
    }
    layout->addStretch(1);
}

// The 0 to 100 range matches the clamp in set_progress.
void frmexPages::BuildProcess() {
    auto* layout = new QVBoxLayout(Page(8));
    lblsttl = Named(new QLabel, "lblsttl");
    QFont bold = lblsttl->font();
    bold.setBold(true);
    lblsttl->setFont(bold);
    lblstt = Named(new QLabel, "lblstt");
    lblstt->setWordWrap(true);
    wbxProgress1 = Named(new QProgressBar, "wbxProgress1");
    wbxProgress1->setRange(0, 100);
    wbxProgress1->setValue(0);
    layout->addWidget(lblsttl);
    layout->addWidget(lblstt);
    layout->addStretch(1);
    layout->addWidget(new QLabel(QStringLiteral("Progress:")));
    layout->addWidget(wbxProgress1);
}

// Save (cmds[4]) is moved into this page's row and hidden; the result preparation shows it when
// the ready page allows saving.
void frmexPages::BuildResult() {
    auto* layout = new QVBoxLayout(Page(9));
    txtsum = Named(new QPlainTextEdit, "txtsum");
    txtsum->setReadOnly(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cmds[4]);
    cmds[4]->setVisible(false);
    layout->addWidget(txtsum, 1);
    layout->addLayout(row);
}

} // namespace installer::wizard
