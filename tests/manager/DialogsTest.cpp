// The dialogs, driven as a user would: typing, clicking, Esc and F1, with every nested
// question answered by a script.
#include "AppSettings.h"
#include "HelpFile.h"
#include "PromptScript.h"
#include "QtUserPrompt.h"
#include "Sandbox.h"
#include "WindowHelpers.h"
#include "frmNew.h"
#include "frmOptions.h"
#include "frmextract.h"
#include "frmlic.h"
#include "frmmsgs.h"
#include "frmpass.h"
#include "frmproc.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace manager;

namespace {

// Settings section shared by the Extract and Options tests; every SaveAppSetting and GetAppSetting
// call here names it, so a value written by a dialog is read back from the same section.
const QString kOptions = QStringLiteral("Options");

// Looks up a direct or nested child by object name. EXPECT_NE is non-fatal: a missing widget is
// reported with its name, the test goes on, and the caller gets nullptr.
template <typename T> T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A click on the box itself, not on the middle of a stretched row.
void Tick(QCheckBox* box) {
    // The point is six pixels in from the left edge, at half the height. For a box 20 pixels high
    // the click lands at (6, 10), on the indicator, whatever width the layout gave the row.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Selecting everything first makes the typed text replace the old text, as a user would.
void TypeInto(QLineEdit* box, const QString& text) {
    // Focus first, so the key events below reach the edit as a user's keystrokes would.
    box->setFocus();
    box->selectAll();
    // keyClicks with an empty string sends no keys, so clearing the box needs Delete on the
    // selection instead.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}

// Shows a window and makes it the active one, so that its keys reach it.
void ShowActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    // Lets the show and activation events be handled before the test sends any keys or reads the
    // window's state.
    QCoreApplication::processEvents();
}

// Each test gets a fresh sandbox folder through Path and a fresh prompt_. The tests fill its
// answer lists and read its recorded calls without ever handing it to a dialog, so the dialogs
// reach it on their own.
class DialogsTest : public kvtest::SandboxTest {
protected:
    // Turns a path inside the sandbox into the QString that the dialogs take.
    QString SandboxPath(const std::string& relative) const {
        return QString::fromStdString(Path(relative));
    }
    // Answer queues (saveAnswers, browseAnswers, msgAnswers) are filled before the action that
    // asks. The records (saveCalls, browseCalls, messages) hold each question asked, with its
    // title, start, filter, text and style.
    kvtest::PromptScript prompt_;
};

// ---- New Archive

TEST_F(DialogsTest, NewArchiveStartsInTheSaveDialogOnceAndChecksItsBoxes) {
    // A file in the sandbox that does not exist yet, given as the save dialog's answer.
    const QString target = SandboxPath("vault.tva");
    // Queued before the dialog exists, because its first show asks the question at once.
    prompt_.saveAnswers = {target};
    frmNew dialog;
    EXPECT_EQ(dialog.windowTitle(), "New Archive");
    // The first show is what runs "Save as..."; processEvents then lets any queued work finish
    // before the calls are counted.
    ShowActive(&dialog);
    QCoreApplication::processEvents();
    // ASSERT rather than EXPECT, so that the test stops before saveCalls[0] is read when no call
    // was made.
    ASSERT_EQ(prompt_.saveCalls.size(), 1u);
    EXPECT_EQ(prompt_.saveCalls[0].title, "Save new archive as");
    // The filter is given in the classic "description|pattern" form; FiltersInQtForm below shows
    // how it becomes a Qt filter.
    EXPECT_EQ(prompt_.saveCalls[0].filter, "*.tva Tessellar Encrypted Archive|*.tva");
    // The start is empty because the name box was empty when the dialog asked.
    EXPECT_EQ(prompt_.saveCalls[0].start, "");
    auto* name = Child<QLineEdit>(&dialog, "txtName");
    auto* create = Child<QPushButton>(&dialog, "cmdCreate");
    EXPECT_EQ(name->text(), target);
    // Create stays disabled until both password boxes hold the same text and the name box is not
    // empty.
    EXPECT_FALSE(create->isEnabled());

    // With "Secret" and "secret" the two boxes differ only in case, so Create must stay off.
    TypeInto(Child<QLineEdit>(&dialog, "txtPass0"), "Secret");
    TypeInto(Child<QLineEdit>(&dialog, "txtPass1"), "secret");
    EXPECT_FALSE(create->isEnabled()); // case sensitive
    TypeInto(Child<QLineEdit>(&dialog, "txtPass1"), "Secret");
    EXPECT_TRUE(create->isEnabled());
    // Emptying the name turns Create off again, even with matching passwords.
    TypeInto(name, "");
    EXPECT_FALSE(create->isEnabled());
    TypeInto(name, target);
    EXPECT_TRUE(create->isEnabled());

    // Showing it again in the same opening does not run "Save as..." again.
    dialog.hide();
    // Hiding and showing the same object again must not ask a second time; the question belongs to
    // the first show only.
    ShowActive(&dialog);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt_.saveCalls.size(), 1u);

    // Accepting fills Answer with the name box's text and the first password box's text.
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Answer().Path, target);
    EXPECT_EQ(dialog.Answer().Password, "Secret");
}

TEST_F(DialogsTest, NewArchiveAddsTheExtensionToANameWithoutOne) {
    // Typed in the save dialog or in the name box: the answer is a ".tva" file.
    const QString typed = SandboxPath("vault");
    // The save dialog hands back a name with no extension at all.
    prompt_.saveAnswers = {typed};
    frmNew dialog;
    ShowActive(&dialog);
    QCoreApplication::processEvents();
    EXPECT_EQ(Child<QLineEdit>(&dialog, "txtName")->text(), typed);
    TypeInto(Child<QLineEdit>(&dialog, "txtPass0"), "pw");
    TypeInto(Child<QLineEdit>(&dialog, "txtPass1"), "pw");
    QTest::mouseClick(Child<QPushButton>(&dialog, "cmdCreate"), Qt::LeftButton);
    // The extension is added when Create is clicked, not when the name is shown: the box still
    // held the bare name above.
    EXPECT_EQ(dialog.Answer().Path, typed + ".tva");

    // Worked cases: "/srv/vault." ends in a bare dot, so it becomes "/srv/vault.tva"; "Vault.TVA"
    // already has the extension in another case and is kept; "notes.bak" keeps its own extension;
    // in "/srv/a.b/vault" the dot belongs to a folder, so ".tva" is still added.
    const struct {
        const char* typed;
        const char* file;
    } cases[] = {
        {"/srv/vault", "/srv/vault.tva"},
        {"/srv/vault.tva", "/srv/vault.tva"},
        {"/srv/Vault.TVA", "/srv/Vault.TVA"},
        {"/srv/notes.bak", "/srv/notes.bak"},
        {"/srv/vault.", "/srv/vault.tva"},
        {"/srv/a.b/vault", "/srv/a.b/vault.tva"},
        {"vault", "vault.tva"},
    };
    // Each failure is labelled with the typed name, so the case that broke can be seen.
    for (const auto& c : cases)
        EXPECT_EQ(frmNew::ArchiveFileName(c.typed), c.file) << c.typed;
}

// A default suffix is expected only for a single filter with one concrete extension; "*.*" and a
// filter list with two entries both give none.
TEST_F(DialogsTest, SaveDialogWithOneFilterGivesItsExtension) {
    const auto archive = QtUserPrompt::MakeSaveDialog(
        nullptr, "Save new archive as", "*.tva Tessellar Encrypted Archive|*.tva", "");
    // defaultSuffix holds the extension without its dot.
    EXPECT_EQ(archive->defaultSuffix(), "tva");
    EXPECT_EQ(archive->acceptMode(), QFileDialog::AcceptSave);
    const auto any = QtUserPrompt::MakeSaveDialog(nullptr, "t", "*.* (All Files)|*.*", "");
    EXPECT_EQ(any->defaultSuffix(), "");
    const auto two = QtUserPrompt::MakeSaveDialog(nullptr, "t", "A|*.a|B|*.b", "");
    EXPECT_EQ(two->defaultSuffix(), "");
}

// Checks the layout at the dialog's smallest size.
TEST_F(DialogsTest, NewArchiveNameBoxShowsAUsualPathInFull) {
    frmNew dialog;
    ShowActive(&dialog);
    // A request for 1 by 1 is clamped to the dialog's minimum size, so this tests the minimum
    // layout.
    dialog.resize(1, 1); // as small as it lets itself be made
    QCoreApplication::processEvents();
    auto* name = Child<QLineEdit>(&dialog, "txtName");
    // A long but ordinary absolute path, used as the width the name box must show without
    // scrolling.
    const QString usual =
        QStringLiteral("/home/nina.example/Documents/Archives/tax-papers-2024.tva");
    name->setText(usual);
    // Cursor at the start, so the box shows the text from its first character.
    name->setCursorPosition(0);
    // What the box has for text, less its frame and the line edit's own margins.
    const int room =
        name->contentsRect().width() - name->textMargins().left() - name->textMargins().right() - 4;
    EXPECT_GE(room, name->fontMetrics().horizontalAdvance(usual)) << room;
    // And nothing lies over it or outside the dialog.
    auto* saveAs = Child<QPushButton>(&dialog, "cmdSaveAs");
    // The name box ends before the Save-as button starts, so the two do not overlap.
    EXPECT_LT(name->geometry().right(), saveAs->geometry().left());
    // The button also lies wholly inside the dialog; on failure the widths are printed.
    EXPECT_TRUE(dialog.rect().contains(saveAs->geometry()))
        << dialog.width() << " " << saveAs->geometry().right();
}

// Save-as is clicked here without showing the dialog first, so the only question asked comes from
// the button.
TEST_F(DialogsTest, NewArchiveSaveAsOffersTheTypedNameAndKeepsItWhenCancelled) {
    frmNew dialog;
    auto* name = Child<QLineEdit>(&dialog, "txtName");
    name->setText("typed.tva");
    // A null string plays the user cancelling the save dialog.
    prompt_.saveAnswers = {QString()};
    QTest::mouseClick(Child<QPushButton>(&dialog, "cmdSaveAs"), Qt::LeftButton);
    ASSERT_EQ(prompt_.saveCalls.size(), 1u);
    // The dialog starts from whatever is in the name box.
    EXPECT_EQ(prompt_.saveCalls[0].start, "typed.tva");
    // A cancelled dialog leaves the name box as it was.
    EXPECT_EQ(name->text(), "typed.tva");
}

// A password was typed, so Escape is shown to cancel a dialog that has some input.
TEST_F(DialogsTest, NewArchiveEscapeCancels) {
    frmNew dialog;
    ShowActive(&dialog);
    QCoreApplication::processEvents();
    TypeInto(Child<QLineEdit>(&dialog, "txtPass0"), "x");
    // Escape goes to the line edit and passes up to the dialog, which rejects.
    QTest::keyClick(Child<QLineEdit>(&dialog, "txtPass0"), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A rejected dialog gives an empty path.
    EXPECT_TRUE(dialog.Answer().Path.isEmpty());
}

// CreateArchiveFile is static and takes a null parent, so it can be called without any dialog.
TEST_F(DialogsTest, CreatingAnArchiveFileAndFailingToCreateOne) {
    const QString good = SandboxPath("made.tva");
    EXPECT_TRUE(frmNew::CreateArchiveFile(nullptr, good, "pw"));
    // The success case is checked by the file's exact size on disk and by no message being shown.
    EXPECT_EQ(QFileInfo(good).size(), 404);
    EXPECT_TRUE(prompt_.messages.empty());

    // The parent folders do not exist and are not created, so the call must fail.
    const QString bad = SandboxPath("no/such/folder/x.tva");
    EXPECT_FALSE(frmNew::CreateArchiveFile(nullptr, bad, "pw"));
    // The failure shows exactly one message, with the exclamation style.
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].text,
              "Error during archive creation, Archive maybe in use by another application or "
              "already opened. Access denied.");
    EXPECT_EQ(prompt_.messages[0].style, MsgStyle::Exclamation);
    // A failed creation leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(bad));
}

// ---- Password

TEST_F(DialogsTest, PasswordIsNeverEmptyAndEnterConfirms) {
    // A path long enough to be shortened in the title.
    const QString path = "/home/user/documents/private/vault.tva";
    frmpass dialog(nullptr, "my comment", path);
    // The expected title is built with the same TextSmaller call (12, "/") rather than written
    // out, so the test follows that function's shortening.
    EXPECT_EQ(dialog.windowTitle(), "Password - " + QString::fromStdString(IO().TextSmaller(
                                                        path.toStdString(), 12, "/")));
    EXPECT_EQ(Child<QLineEdit>(&dialog, "txtcmt")->text(), "my comment");
    ShowActive(&dialog);
    // Nothing has been accepted yet, so the answer is empty.
    EXPECT_TRUE(dialog.Answer().isEmpty());

    // OK with an empty box shows an information message and leaves the dialog open.
    QTest::mouseClick(Child<QPushButton>(&dialog, "cmdOk"), Qt::LeftButton);
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].text, "Type the Archive password.");
    EXPECT_EQ(prompt_.messages[0].style, MsgStyle::Information);
    EXPECT_EQ(prompt_.messages[0].title, "Tessellar");
    EXPECT_TRUE(dialog.isVisible());

    auto* box = Child<QLineEdit>(&dialog, "txts");
    // The box hides what is typed.
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    TypeInto(box, "open sesame");
    // Return in the box presses the default button, which accepts with the typed text.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Answer(), "open sesame");
}

TEST_F(DialogsTest, PasswordCancelAndEscapeGiveAnEmptyAnswer) {
    // The same checks run once with Cancel and once with Escape; a fresh dialog is made for each
    // route.
    for (const bool escape : {false, true}) {
        frmpass dialog(nullptr, "", "/a.tva");
        ShowActive(&dialog);
        TypeInto(Child<QLineEdit>(&dialog, "txts"), "typed");
        if (escape)
            QTest::keyClick(Child<QLineEdit>(&dialog, "txts"), Qt::Key_Escape);
        else
            QTest::mouseClick(Child<QPushButton>(&dialog, "cmdCancel"), Qt::LeftButton);
        // Either route rejects and drops the typed text.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.Answer().isEmpty());
    }
}

// ---- Extract

TEST_F(DialogsTest, ExtractOffersSelectedFilesOnlyWhenRowsAreSelected) {
    // false means no rows are selected: "selected files" (opts1) is disabled and "all files"
    // (opts0) is checked.
    frmextract none(nullptr, "/x/", false);
    EXPECT_EQ(none.windowTitle(), "Extract");
    EXPECT_FALSE(Child<QRadioButton>(&none, "opts1")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(&none, "opts0")->isChecked());
    // The destination is shown as given, trailing slash included.
    EXPECT_EQ(Child<QLineEdit>(&none, "txtdest")->text(), "/x/");

    // With a selection, opts1 is enabled and chosen by default.
    frmextract some(nullptr, "/x/", true);
    EXPECT_TRUE(Child<QRadioButton>(&some, "opts1")->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(&some, "opts1")->isChecked());
}

TEST_F(DialogsTest, ExtractOverwriteBoxFromTheSettings) {
    // Worked cases: only the stored "1" checks the box; "0", "5", "abc" and "-1" all leave it
    // unchecked.
    const struct {
        const char* stored;
        bool checked;
    } cases[] = {{"1", true}, {"0", false}, {"5", false}, {"abc", false}, {"-1", false}};
    for (const auto& c : cases) {
        // Written before each construction, because the dialog reads the setting when it is built.
        SaveAppSetting(kOptions, "Overwrite", c.stored);
        frmextract dialog(nullptr, "/x/", false);
        EXPECT_EQ(Child<QCheckBox>(&dialog, "chkOverwrite")->isChecked(), c.checked) << c.stored;
    }
}

TEST_F(DialogsTest, ExtractMakesTheFolderAndAnswers) {
    // Three levels that do not exist yet; all of them must be made.
    const QString folder = SandboxPath("out/deep/er");
    frmextract dialog(nullptr, folder, true);
    ShowActive(&dialog);
    // The box starts unchecked in a fresh sandbox, so one tick makes OverwriteAll true.
    Tick(Child<QCheckBox>(&dialog, "chkOverwrite"));
    // cmds1 is the button that confirms the extraction.
    QTest::mouseClick(Child<QPushButton>(&dialog, "cmds1"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    const ExtractAnswer answer = dialog.Answer();
    // The answer gets a trailing slash added to the folder.
    EXPECT_EQ(answer.Destination, folder + "/");
    EXPECT_TRUE(answer.OverwriteAll);
    // ExtractAll is false because opts1 ("selected files") was checked by default, the dialog
    // having been told rows are selected.
    EXPECT_FALSE(answer.ExtractAll);
    EXPECT_TRUE(prompt_.messages.empty());
    // Closing stored the box.
    EXPECT_EQ(GetAppSetting(kOptions, "Overwrite", "?"), "1");
}

TEST_F(DialogsTest, ExtractRefusesFoldersThatCannotBeMade) {
    // A plain file, so that "afile/sub" cannot become a folder.
    WriteFile("afile", "x");
    // Three refused destinations: a path below a file, an empty name and a relative path.
    const QString cases[] = {SandboxPath("afile/sub"), "", "relative/folder"};
    for (const QString& folder : cases) {
        // Cleared on each pass, since the message count is asserted for every case.
        prompt_.messages.clear();
        frmextract dialog(nullptr, folder, false);
        ShowActive(&dialog);
        QTest::mouseClick(Child<QPushButton>(&dialog, "cmds1"), Qt::LeftButton);
        ASSERT_EQ(prompt_.messages.size(), 1u) << folder.toStdString();
        EXPECT_EQ(prompt_.messages[0].text, "Invalid folder name, use a valid name.");
        EXPECT_EQ(prompt_.messages[0].style, MsgStyle::Exclamation);
        // A refusal keeps the dialog open and gives no destination.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.Answer().Destination.isEmpty());
        // The relative case must not create a folder under the working directory.
        EXPECT_FALSE(QFileInfo::exists("relative"));
        // Closes this dialog before the next case, since a refusal leaves it open.
        dialog.reject();
    }
}

TEST_F(DialogsTest, ExtractBrowseAndCancel) {
    // Stored "1", so the box starts checked and the tick below clears it.
    SaveAppSetting(kOptions, "Overwrite", "1");
    frmextract dialog(nullptr, "/start/here/", false);
    ShowActive(&dialog);
    // The first browse is cancelled (null string) and keeps the old text; the second picks a
    // folder.
    prompt_.browseAnswers = {QString(), "/chosen/folder"};
    auto* browse = Child<QPushButton>(&dialog, "cmds0");
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(Child<QLineEdit>(&dialog, "txtdest")->text(), "/start/here/");
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_EQ(prompt_.browseCalls.size(), 2u);
    EXPECT_EQ(prompt_.browseCalls[0].title, "Select a folder to extract to:");
    // Browsing starts from the destination box's current text.
    EXPECT_EQ(prompt_.browseCalls[0].start, "/start/here/");
    EXPECT_EQ(Child<QLineEdit>(&dialog, "txtdest")->text(), "/chosen/folder");

    Tick(Child<QCheckBox>(&dialog, "chkOverwrite"));
    // Escape sent straight to the dialog rather than to a child.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.Answer().Destination.isEmpty());
    // Neither browsing nor cancelling creates the chosen folder.
    EXPECT_FALSE(QFileInfo::exists("/chosen/folder"));
    // The box state is written even when the dialog is cancelled: "0" after the tick.
    EXPECT_EQ(GetAppSetting(kOptions, "Overwrite", "?"), "0");
}

// ---- Options

struct OptionsFixture {
    // One entry per call of the association callback, holding its remove argument.
    std::vector<bool> associateCalls;
    // Built in Open rather than here, so each test can write settings first; the dialog shows
    // stored values from the moment it is made.
    std::unique_ptr<frmOptions> dialog;
    void Open() {
        // The lambda captures this. dialog is declared after associateCalls, so it is destroyed
        // first and the callback never outlives the vector it writes to.
        dialog = std::make_unique<frmOptions>(
            [this](bool remove) { associateCalls.push_back(remove); }, nullptr);
        // Toolbar on, status bar off; the tests read these back through ToolbarChosen and
        // Answer().StatusBar.
        dialog->SetBarStates(true, false);
        ShowActive(dialog.get());
    }
};

TEST_F(DialogsTest, OptionsArchiveFolderProposesTheTemporaryFolder) {
    OptionsFixture f;
    f.Open();
    frmOptions& dialog = *f.dialog;
    auto* useArchive = Child<QCheckBox>(&dialog, "chks4");
    auto* folder = Child<QLineEdit>(&dialog, "dests0");
    EXPECT_TRUE(useArchive->isChecked());
    // With no ExtractFolder stored, the box shows "/archive" and "use Archive Folder" (chks4) is
    // checked.
    EXPECT_EQ(folder->text(), "/archive");
    // While chks4 is checked, both the folder box and Browse are disabled.
    EXPECT_FALSE(folder->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(&dialog, "cmdBrowse")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "chks0")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "chks1")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "chks2")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "chks3")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(&dialog, "chks5")->isChecked());

    // Unticking chks4 proposes the temporary folder followed by "Extract", and enables the box.
    Tick(useArchive);
    const QString proposed = QString::fromStdString(IO().GetTempDir()) + "Extract";
    EXPECT_EQ(folder->text(), proposed);
    EXPECT_TRUE(folder->isEnabled());
    // The spy is made before OK, so it catches the emission that OK causes.
    QSignalSpy toolbar(&dialog, &frmOptions::ToolbarChosen);
    QTest::mouseClick(Child<QPushButton>(&dialog, "cmdOk"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK writes the folder, plus "1" and "0" for the splash and open-dialog keys, matching how
    // chks0 and chks1 stood.
    EXPECT_EQ(GetAppSetting(kOptions, "ExtractFolder", "?"), proposed);
    EXPECT_EQ(GetAppSetting(kOptions, "DisplaySplash", "?"), "1");
    EXPECT_EQ(GetAppSetting(kOptions, "DisplayOpenDialog", "?"), "0");
    ASSERT_EQ(toolbar.count(), 1);
    // The first argument of the first emission: the toolbar state given to SetBarStates.
    EXPECT_TRUE(toolbar.at(0).at(0).toBool());
    EXPECT_FALSE(dialog.Answer().StatusBar);
    // The association box was not touched: nothing written, nothing removed.
    EXPECT_TRUE(f.associateCalls.empty());
    // The "untouched" default comes back only when the key was never written.
    EXPECT_EQ(GetAppSetting(kOptions, "Accosiate", "untouched"), "untouched");
    EXPECT_FALSE(dialog.Answer().AssociateChanged);
}

TEST_F(DialogsTest, OptionsThatOnlyAnswerStoreNothing) {
    // AnswerOnly hands back an owning pointer; this dialog reports its choices without storing any
    // of them.
    const auto dialog = frmOptions::AnswerOnly(nullptr);
    ShowActive(dialog.get());
    // Unticking chks5 gives AssociateChanged true and Associate false; unticking chks0 gives
    // DisplaySplash false.
    Tick(Child<QCheckBox>(dialog.get(), "chks5"));
    Tick(Child<QCheckBox>(dialog.get(), "chks0"));
    QTest::mouseClick(Child<QPushButton>(dialog.get(), "cmdOk"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->Answer().Accepted);
    EXPECT_TRUE(dialog->Answer().AssociateChanged);
    EXPECT_FALSE(dialog->Answer().Associate);
    EXPECT_FALSE(dialog->Answer().DisplaySplash);
    // chks4 was not touched, so the folder stays at the unstored default.
    EXPECT_EQ(dialog->Answer().ExtractFolder, "/archive");
    // Every key the Options dialog writes is checked to be absent.
    for (const char* key : {"Accosiate", "DisplaySplash", "DisplayOpenDialog", "ExtractFolder"})
        EXPECT_EQ(GetAppSetting(kOptions, key, "untouched"), "untouched") << key;
}

TEST_F(DialogsTest, AddFilesDialogAcceptsWithAdd) {
    struct Case {
        const char* title;
        bool multi;
        bool add;
    };
    // Two cases: a multi-file "Add Files" dialog whose accept button reads "Add", and a
    // single-file one whose button does not.
    for (const Case& c : {Case{"Add Files", true, true}, Case{"Open Archive", false, false}}) {
        // Labels every failure below with the case's title.
        SCOPED_TRACE(c.title);
        const auto dialog =
            QtUserPrompt::MakeOpenDialog(nullptr, c.title, "*.* (All Files)|*.*", c.multi);
        EXPECT_EQ(dialog->windowTitle(), c.title);
        EXPECT_EQ(dialog->fileMode(),
                  c.multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        // Compares the label test against the flag, so the single-file case must not read "Add".
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept) == "Add", c.add);
    }
}

TEST_F(DialogsTest, OptionsUncheckingTheAssociationRemovesIt) {
    // Stored before Open; a stored folder leaves chks4 unchecked and shows that folder instead of
    // "/archive".
    SaveAppSetting(kOptions, "ExtractFolder", "/data/out");
    // Stored as "0", so the splash box (chks0) opens unchecked.
    SaveAppSetting(kOptions, "DisplaySplash", "0");
    OptionsFixture f;
    f.Open();
    frmOptions& dialog = *f.dialog;
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "chks4")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&dialog, "dests0")->text(), "/data/out");
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "chks0")->isChecked());
    // Checking and unchecking "use Archive Folder" brings the stored folder back.
    Tick(Child<QCheckBox>(&dialog, "chks4"));
    Tick(Child<QCheckBox>(&dialog, "chks4"));
    // After two ticks the box shows the stored folder again, not the one the first tick put in it.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "dests0")->text(), "/data/out");

    // Unticking the association box and pressing OK calls the callback once with remove=true and
    // stores "Accosiate" as "0".
    Tick(Child<QCheckBox>(&dialog, "chks5"));
    QTest::mouseClick(Child<QPushButton>(&dialog, "cmdOk"), Qt::LeftButton);
    EXPECT_EQ(f.associateCalls, std::vector<bool>({true}));
    EXPECT_EQ(GetAppSetting(kOptions, "Accosiate", "?"), "0");
    EXPECT_TRUE(dialog.Answer().AssociateChanged);
    EXPECT_FALSE(dialog.Answer().Associate);
}

TEST_F(DialogsTest, OptionsBrowseUnchecksTheArchiveFolderAndCancelStoresNothing) {
    OptionsFixture f;
    f.Open();
    frmOptions& dialog = *f.dialog;
    // Browse is disabled while the archive folder is used; enable it the user's way.
    Tick(Child<QCheckBox>(&dialog, "chks4"));
    // One answer, so that the click below gets a chosen folder.
    prompt_.browseAnswers = {"/picked"};
    QTest::mouseClick(Child<QPushButton>(&dialog, "cmdBrowse"), Qt::LeftButton);
    ASSERT_EQ(prompt_.browseCalls.size(), 1u);
    EXPECT_EQ(prompt_.browseCalls[0].title, "Select a Directory");
    EXPECT_EQ(Child<QLineEdit>(&dialog, "dests0")->text(), "/picked");
    // Browsing leaves "use Archive Folder" unchecked.
    EXPECT_FALSE(Child<QCheckBox>(&dialog, "chks4")->isChecked());
    Tick(Child<QCheckBox>(&dialog, "chks0"));
    Tick(Child<QCheckBox>(&dialog, "chks5"));
    // Cancel drops every change: the callback is not called, although chks5 was toggled, and no
    // key is written.
    QTest::mouseClick(Child<QPushButton>(&dialog, "cmdCancel"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Answer().Accepted);
    EXPECT_TRUE(f.associateCalls.empty());
    // The "none" default shows that each key is absent.
    for (const char* key : {"ExtractFolder", "DisplaySplash", "Accosiate", "DisplayOpenDialog"})
        EXPECT_EQ(GetAppSetting(kOptions, key, "none"), "none") << key;
}

// ---- Progress

TEST_F(DialogsTest, ProgressCancelAsksOnlyOnce) {
    frmproc dialog(nullptr, true);
    dialog.setWindowTitle("Addition Process");
    QSignalSpy cancel(&dialog, &frmproc::CancelRequested);
    ShowActive(&dialog);
    // Percent and Text give back what SetProgress set.
    dialog.SetProgress(42, "Adding a.txt");
    EXPECT_EQ(dialog.Percent(), 42);
    EXPECT_EQ(dialog.Text(), "Adding a.txt");

    // The first question is answered No and the second Yes.
    prompt_.msgAnswers = {MsgAnswer::No, MsgAnswer::Yes};
    auto* button = Child<QPushButton>(&dialog, "cmdCancel");
    // A No answer emits nothing and leaves no request.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(cancel.count(), 0);
    EXPECT_FALSE(dialog.IsCancelRequested());
    // Yes emits CancelRequested.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(cancel.count(), 1);
    // Once cancel has been requested, a further click emits again without asking: three clicks
    // give two messages.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(cancel.count(), 2);
    ASSERT_EQ(prompt_.messages.size(), 2u);
    // The title "Addition Process" becomes "addition process" inside the question.
    EXPECT_EQ(prompt_.messages[0].text, "Are you sure you want to cancel addition process?");
    // The style combines the Yes/No buttons with the exclamation icon.
    EXPECT_EQ(prompt_.messages[0].style, MsgStyle::YesNo | MsgStyle::Exclamation);
    EXPECT_TRUE(dialog.isVisible()); // it stays open until the engine stops
}

TEST_F(DialogsTest, ProgressEscapeCancelsOnlyWhileAllowed) {
    // Cancel is not allowed here: the button is disabled and Escape is ignored without asking
    // anything.
    frmproc dialog(nullptr, false);
    dialog.setWindowTitle("Extraction Process");
    QSignalSpy cancel(&dialog, &frmproc::CancelRequested);
    QSignalSpy unloaded(&dialog, &frmproc::Unloaded);
    ShowActive(&dialog);
    EXPECT_FALSE(Child<QPushButton>(&dialog, "cmdCancel")->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(prompt_.messages.empty());
    EXPECT_TRUE(dialog.isVisible());

    // Allowing cancel later makes Escape ask; a Yes emits CancelRequested and the dialog stays
    // visible.
    dialog.SetCancelAllowed(true);
    prompt_.msgAnswers = {MsgAnswer::Yes};
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_TRUE(dialog.isVisible());

    // Shutting down: no question at all.
    frmproc other(nullptr, true);
    other.SetShuttingDown(true);
    QSignalSpy otherCancel(&other, &frmproc::CancelRequested);
    other.RequestCancel();
    EXPECT_EQ(otherCancel.count(), 1);
    EXPECT_EQ(prompt_.messages.size(), 1u);

    // Closing the window emits Unloaded once.
    dialog.close();
    EXPECT_EQ(unloaded.count(), 1);
}

// ---- Question

TEST_F(DialogsTest, QuestionButtonsAndTheirCodes) {
    const struct {
        const char* button;
        int code;
    } cases[] = {{"cmdYes", 6}, {"cmdYesAll", 1}, {"cmdNo", 7}, {"cmdNoAll", 5}};
    for (const auto& c : cases) {
        // The "\r\n" line break is shown in the label as "\n".
        frmmsgs dialog(nullptr, "File 'a'\r\nSize: 1 Byte");
        EXPECT_EQ(dialog.windowTitle(), "Tessellar");
        EXPECT_EQ(Child<QLabel>(&dialog, "lblMessage")->text(), "File 'a'\nSize: 1 Byte");
        // Before any click the choice is 2, the same number AnswerOf gives for Cancel; Escape and
        // close keep it.
        EXPECT_EQ(dialog.Choice(), 2);
        ShowActive(&dialog);
        QTest::mouseClick(Child<QPushButton>(&dialog, c.button), Qt::LeftButton);
        EXPECT_EQ(dialog.Choice(), c.code) << c.button;
        // Any button click hides the dialog.
        EXPECT_FALSE(dialog.isVisible());
    }
    // Captions in the same order as cases: "&" marks the mnemonic letter, and the last caption has
    // none.
    const char* captions[] = {"&Yes", "Yes to &All", "&No", "No to All"};
    frmmsgs dialog(nullptr, "m");
    // Index i walks both cases and captions together, so the two arrays must stay in the same
    // order.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Child<QPushButton>(&dialog, cases[i].button)->text(), captions[i]);
}

TEST_F(DialogsTest, QuestionClosedOtherwiseAnswersTwo) {
    frmmsgs escaped(nullptr, "m");
    ShowActive(&escaped);
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.Choice(), 2);
    frmmsgs closed(nullptr, "m");
    ShowActive(&closed);
    // Closing the window without a button also leaves 2.
    closed.close();
    EXPECT_EQ(closed.Choice(), 2);
}

// ---- Licence

TEST_F(DialogsTest, LicenceNeedsANameToAccept) {
    // The agreement text has its "/app_name/" placeholder replaced by the application's name.
    const QString text = frmlic::AgreementText();
    EXPECT_TRUE(text.contains("Tessellar"));
    EXPECT_FALSE(text.contains("/app_name/"));
    EXPECT_TRUE(text.contains("not strong encryption"));

    frmlic dialog;
    EXPECT_EQ(dialog.windowTitle(), "End-User License Agreement");
    // The dialog shows the same text, unchanged.
    EXPECT_EQ(Child<QPlainTextEdit>(&dialog, "txtLicence")->toPlainText(), text);
    ShowActive(&dialog);
    auto* accept = Child<QPushButton>(&dialog, "cmdAccept");
    EXPECT_FALSE(accept->isEnabled());
    // A name made only of spaces still leaves Accept disabled.
    TypeInto(Child<QLineEdit>(&dialog, "txtName"), "   ");
    EXPECT_FALSE(accept->isEnabled());
    TypeInto(Child<QLineEdit>(&dialog, "txtName"), "Ada Lovelace");
    QTest::mouseClick(accept, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The accepted name comes back as typed.
    EXPECT_EQ(dialog.AcceptedName(), "Ada Lovelace");

    frmlic leaving;
    ShowActive(&leaving);
    // Exit rejects and gives no name.
    QTest::mouseClick(Child<QPushButton>(&leaving, "cmdExit"), Qt::LeftButton);
    EXPECT_EQ(leaving.result(), QDialog::Rejected);
    EXPECT_TRUE(leaving.AcceptedName().isEmpty());
}

// ---- Help

TEST_F(DialogsTest, F1OpensTheHelpOrSaysItIsMissing) {
    frmmsgs dialog(nullptr, "m");
    ShowActive(&dialog);
    // F1 is sent only after this dialog is confirmed as the active window, so the key reaches it.
    ASSERT_EQ(QApplication::activeWindow(), &dialog);
    QTest::keyClick(&dialog, Qt::Key_F1);
    // The test program's folder has no help pages.
    ASSERT_EQ(prompt_.messages.size(), 1u);
    // The message quotes the full index path that was looked for.
    EXPECT_EQ(prompt_.messages[0].text, "'" + HelpIndexPath() + "' not found!");
    EXPECT_EQ(prompt_.messages[0].style, MsgStyle::Exclamation);
    EXPECT_TRUE(HelpIndexPath().endsWith("/help/index.htm"));
    // The missing-help message does not close the dialog.
    EXPECT_TRUE(dialog.isVisible());
}

// ---- The Qt prompt's pieces

TEST_F(DialogsTest, FiltersInQtForm) {
    // Worked cases: "desc|pattern" becomes "desc (pattern)"; ";"-separated patterns become
    // space-separated; several pairs are joined by ";;"; an empty filter stays empty.
    const struct {
        const char* classic;
        const char* qt;
    } cases[] = {
        {"*.tva Tessellar Encrypted Archive|*.tva", "*.tva Tessellar Encrypted Archive (*.tva)"},
        {"*.* (All Files)|*.*", "*.* (All Files) (*.*)"},
        {"Texts|*.txt;*.text|All|*", "Texts (*.txt *.text);;All (*)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtUserPrompt::QtFilter(c.classic), c.qt) << c.classic;
}

TEST_F(DialogsTest, MessageBoxesFromStyleNumbers) {
    // From the table: the low bits pick the buttons (0 OK, 1 OK/Cancel, 3 Yes/No/Cancel, 4
    // Yes/No), 16, 32, 48 and 64 pick the icon, and 256 or 512 move the default to the second or
    // third button.
    const struct {
        int style;
        QMessageBox::Icon icon;
        std::vector<QMessageBox::StandardButton> buttons;
        QMessageBox::StandardButton defaultButton;
    } cases[] = {
        {0, QMessageBox::NoIcon, {QMessageBox::Ok}, QMessageBox::Ok},
        {1 | 48, QMessageBox::Warning, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Ok},
        {4 | 16, QMessageBox::Critical, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::Yes},
        {4 | 32 | 256, QMessageBox::Question, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::No},
        {3 | 64 | 512,
         QMessageBox::Information,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::Cancel},
    };
    for (const auto& c : cases) {
        // The message box shows "\r\n" as "\n".
        auto box = QtUserPrompt::MakeMessageBox(nullptr, "line one\r\nline two", c.style, "Title");
        EXPECT_EQ(box->windowTitle(), "Title");
        EXPECT_EQ(box->text(), "line one\nline two");
        EXPECT_EQ(box->icon(), c.icon) << c.style;
        // The button count must match exactly, so no extra buttons are allowed.
        ASSERT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size())) << c.style;
        for (auto button : c.buttons)
            EXPECT_NE(box->button(button), nullptr) << c.style;
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton) << c.style;
    }
    auto box = QtUserPrompt::MakeMessageBox(nullptr, "It went wrong.", 1 | 48, "Tessellar");
    // The copied text is a dashed line, the title, the text and the button captions, each caption
    // followed by three spaces, with a dashed line after each part.
    EXPECT_EQ(QtUserPrompt::CopiedText(*box), "---------------------------\nTessellar\n"
                                              "---------------------------\nIt went wrong.\n"
                                              "---------------------------\nOK   Cancel   \n"
                                              "---------------------------\n");
    // Standard buttons map to 1, 2, 6 and 7, matching the Question dialog's choice of 2 for
    // Cancel.
    EXPECT_EQ(QtUserPrompt::AnswerOf(QMessageBox::Ok), 1);
    EXPECT_EQ(QtUserPrompt::AnswerOf(QMessageBox::Cancel), 2);
    EXPECT_EQ(QtUserPrompt::AnswerOf(QMessageBox::Yes), 6);
    EXPECT_EQ(QtUserPrompt::AnswerOf(QMessageBox::No), 7);
}

// ---- Window helpers

TEST_F(DialogsTest, WindowHelpersKeepWindowsOnTheDesktop) {
    QWidget window;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Three times the size of the available area, placed 500 pixels past its bottom-right corner.
    window.resize(area.width() * 3, area.height() * 3);
    window.move(area.right() + 500, area.bottom() + 500);
    // A margin of 50 keeps the width at most the area's width less 100; a 1920-wide area allows at
    // most 1820.
    FitToDesktop(&window, 50);
    EXPECT_TRUE(area.contains(QRect(window.pos(), window.size())))
        << window.x() << "," << window.y();
    EXPECT_LE(window.width(), area.width() - 100);

    ShowActive(&window);
    // Changing window flags hides a Qt widget, so the window must still be visible after the
    // helper returns.
    EXPECT_TRUE(SetOnTop(&window, true));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(SetOnTop(&window, false));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Hiding from the taskbar sets Qt::Tool; showing it there again clears that flag.
    ShowInTaskbar(&window, false);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));
    ShowInTaskbar(&window, true);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::Tool));
    // Minimized first, so that BringToFront has to restore the window.
    window.showMinimized();
    BringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    // A null window gives false.
    EXPECT_FALSE(SetOnTop(nullptr, true));
}

} // namespace
