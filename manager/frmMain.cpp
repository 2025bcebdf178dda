/*
 * Builds the archive manager's main window: a toolbar of picture buttons with the archive path box
 * below it, the contents list, a status label and the menus. Every button, key and menu item runs
 * its command through Run, which refuses to start one while a process is busy, another command is
 * running or the window has unloaded. enabler turns the archive commands on or off, and disabler
 * locks the whole window during a process. Placement and bar states are stored as Options settings
 * in twips. A close either asks to cancel the running process or unloads the window, saving
 * settings and closing the archive.
 */
#include "frmMain.h"

#include "AppSettings.h"
#include "ArchiveAssociation.h"
#include "ContentsList.h"
#include "ToolbarIcons.h"
#include "UserPrompt.h"
#include "WindowHelpers.h"
#include "frmproc.h"
#include "frmsplash.h"
#include "mdlMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace manager {

namespace {
const QString kOptions = QStringLiteral("Options");
constexpr int kTwipsPerPixel = 15; // 1440 twips an inch at 96 pixels an inch
// The stored Left value that means no placement has been saved yet. It is also the default read
// when the key is missing.
constexpr long kNoPlacement = -10000;

// Caption and tooltip of toolbar button i, as "Caption@Tooltip".
QString ButtonText(int index) {
    // Callers pass indexes 0 to 7 only. The browse button's text is looked up as index 1. The
    // caption of entry 5 is never shown, since that button shows only its arrow.
    static const char* const texts[] = {
        "New@Create a new archive",
        "Open@Open an existing archive",
        "Close@Close opened archive",
        "Add@Add files to the archive",
        "Add Folder@Add entire folder to the archive",
        "Add Folder@Display add folder popup menu",
        "Extract@Extract files from the archive",
        "Delete@Delete files from the archive",
    };
    return QString::fromLatin1(texts[index]);
}

QRect ScreenRect() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    // Used when no primary screen is known.
    return QRect(0, 0, 1024, 768);
}
} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    // The association command can be replaced through SetAssociator, so the Options dialog's
    // association choice can run without touching the system.
    associate_ = [](bool remove) { AssociateArchiveType(remove); };
    lserv_.SetListener(this);
    // The work folder is the stored TempFolder setting, or the system temporary directory when
    // none is stored.
    lserv_.SetWorkFolder(GetAppSetting(kOptions, QStringLiteral("TempFolder"),
                                       QString::fromStdString(IO().GetTempDir()))
                             .toStdString());

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // BuildToolbar creates picToolbar_, so it must run before the toolbar is added to the layout.
    BuildToolbar();
    layout->addWidget(picToolbar_);
    shadow_ = new QFrame(central);
    shadow_->setFrameShape(QFrame::HLine);
    shadow_->setFrameShadow(QFrame::Sunken);
    layout->addWidget(shadow_);
    alist_ = new ContentsList(central);
    alist_->setObjectName(QStringLiteral("alist"));
    // A stretch factor of 1 gives the list all the height the toolbar and separator leave.
    layout->addWidget(alist_, 1);
    setCentralWidget(central);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("wbxStatusBar1"));
    statusBar()->addWidget(status_, 1);

    BuildMenus();

    impdly_.setObjectName(QStringLiteral("impdly"));
    impdly_.setSingleShot(true);
    impdly_.setInterval(2600);
    // The single-shot timer clears the status text 2.6 seconds after a non-kept message.
    // SetStatusText stops it and starts it again.
    connect(&impdly_, &QTimer::timeout, this, [this] { status_->clear(); });

    // The list's summary is shown with keep set, so the timer does not clear it.
    connect(alist_, &ContentsList::SummaryChanged, this,
            [this](const QString& text) { SetStatusText(text, false, true); });
    // The viewport delivers double-clicks and the list itself delivers Enter; eventFilter handles
    // both.
    alist_->viewport()->installEventFilter(this);
    alist_->installEventFilter(this);
    // After the drop has ended, so the program the files came from is not held up.
    connect(alist_, &ContentsList::FilesDropped, this, &frmMain::add_dropped, Qt::QueuedConnection);
    alist_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The context menu is the Archive menu itself, with Extract shown as its default item.
    connect(alist_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        mArchive_->setDefaultAction(Action(QStringLiteral("mExtract")));
        mArchive_->popup(alist_->viewport()->mapToGlobal(at));
    });
}

frmMain::~frmMain() {
    if (MainWindow() == this)
        SetMainWindow(nullptr);
    // The window removes itself as listener before the archive is closed.
    lserv_.SetListener(nullptr);
    lserv_.CloseArchive();
}

// Items marked as archive commands get "@1" as data and join archiveItems_, which enabler switches
// on and off with the archive. Every item is also registered by name for Action.
QAction* frmMain::AddItem(QMenu* menu, const QString& name, const QString& caption,
                          const QKeySequence& key, bool archive, std::function<void()> command) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // The list and the path box must not take the command keys for themselves.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    if (archive) {
        action->setData(QStringLiteral("@1"));
        archiveItems_.append(action);
    }
    if (command)
        connect(action, &QAction::triggered, this, [this, command] { Run(command); });
    actions_.insert(name, action);
    addAction(action); // shortcuts work while the menu bar is hidden or locked
    return action;
}

void frmMain::BuildMenus() {
    // Wraps a member function into a command that Run can take.
    const auto cmd = [this](void (frmMain::*member)()) {
        return std::function<void()>([this, member] { (this->*member)(); });
    };
    const auto addFolder = [this](bool include) {
        return std::function<void()>([this, include] { add_folder(include, {}); });
    };

    mFile_ = menuBar()->addMenu(QStringLiteral("&File"));
    mFile_->setObjectName(QStringLiteral("mFile"));
    AddItem(mFile_, "mNew", "&New Archive...", QKeySequence(Qt::CTRL | Qt::Key_N), false,
            cmd(&frmMain::cmdNew));
    AddItem(mFile_, "mOpen", "&Open Archive...", QKeySequence(Qt::CTRL | Qt::Key_O), false,
            cmd(&frmMain::cmdOpen));
    mFile_->addSeparator();
    AddItem(mFile_, "mClose", "&Close Archive", QKeySequence(Qt::CTRL | Qt::Key_X), true,
            cmd(&frmMain::cmdClose));
    mFile_->addSeparator();
    AddItem(mFile_, "mProperties", "P&roperties...", {}, true, cmd(&frmMain::cmdProperties));
    mFile_->addSeparator();
    // Exit also works while a process runs: it takes the shutdown path.
    QAction* exit =
        AddItem(mFile_, "mExit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q), false, {});
    // Exit is connected directly rather than through Run, so Run's busy check does not swallow it.
    connect(exit, &QAction::triggered, this, &frmMain::cmdExit);

    mArchive_ = menuBar()->addMenu(QStringLiteral("&Archive"));
    mArchive_->setObjectName(QStringLiteral("mArchive"));
    AddItem(mArchive_, "mAddFiles", "&Add Files...", QKeySequence(Qt::CTRL | Qt::Key_F), true,
            [this] { add_files({}); });
    AddItem(mArchive_, "mAddFolder", "Add &Folder...", QKeySequence(Qt::CTRL | Qt::Key_L), true,
            addFolder(false));
    AddItem(mArchive_, "mAddInclude", "Add &Include Subfolders...",
            QKeySequence(Qt::CTRL | Qt::Key_I), true, addFolder(true));
    mArchive_->addSeparator();
    AddItem(mArchive_, "mExtract", "&Extract...", QKeySequence(Qt::CTRL | Qt::Key_E), true,
            cmd(&frmMain::extract_files));
    QAction* remove =
        AddItem(mArchive_, "mDelete", "&Delete...", QKeySequence(Qt::SHIFT | Qt::Key_Delete), true,
                cmd(&frmMain::delete_files));
    // Del alone too, as in file managers; the menu shows the first key.
    remove->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::Key_Delete)});
    mArchive_->addSeparator();
    AddItem(mArchive_, "mSelAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), true,
            cmd(&frmMain::cmdSelectAll));

    mView_ = menuBar()->addMenu(QStringLiteral("&View"));
    mView_->setObjectName(QStringLiteral("mView"));
    QAction* toolbar = AddItem(mView_, "mToolbar", "&Toolbar", {}, false, {});
    QAction* statusbar = AddItem(mView_, "mStatusBar", "&Status Bar", {}, false, {});
    for (QAction* mark : {toolbar, statusbar}) {
        mark->setCheckable(true);
        // The command inverts the mark itself; undo the toolkit's own toggle first.
        connect(mark, &QAction::triggered, this, [this, mark, toolbar] {
            mark->setChecked(!mark->isChecked());
            Run([this, mark, toolbar] {
                if (mark == toolbar)
                    cmdToolbar();
                else
                    cmdStatusBar();
            });
        });
    }
    mView_->addSeparator();
    AddItem(mView_, "mRefresh", "&Refresh", QKeySequence(Qt::Key_F5), true,
            cmd(&frmMain::RefreshArchive));
    mView_->addSeparator();
    AddItem(mView_, "mOptions", "&Options...", QKeySequence(Qt::CTRL | Qt::Key_T), false,
            cmd(&frmMain::cmdOptions));

    mHelp_ = menuBar()->addMenu(QStringLiteral("&Help"));
    mHelp_->setObjectName(QStringLiteral("mHelp"));
    AddItem(mHelp_, "mContents", "&Contents...", QKeySequence(Qt::Key_F1), false,
            cmd(&frmMain::cmdContents));
    mHelp_->addSeparator();
    AddItem(mHelp_, "mWebsite", "Home Page", {}, false, cmd(&frmMain::cmdWebsite));
    AddItem(mHelp_, "mCheckforUpdates", "Check for Updates", {}, false,
            cmd(&frmMain::cmdCheckForUpdates));
    mHelp_->addSeparator();
    AddItem(mHelp_, "mAbout", "&About ", {}, false, cmd(&frmMain::cmdAbout));

    // The pop-up shown by the drop-down arrow beside Add Folder holds the same two folder commands
    // as the Archive menu.
    POP1_ = new QMenu(this);
    POP1_->setObjectName(QStringLiteral("POP1"));
    AddItem(POP1_, "mAddFolderPOP", "Add Folder...", {}, true, addFolder(false));
    AddItem(POP1_, "mAddIncludePOP", "Add Include Subfolders...", {}, true, addFolder(true));
}

void frmMain::BuildToolbar() {
    picToolbar_ = new QWidget(this);
    picToolbar_->setObjectName(QStringLiteral("picToolbar"));
    auto* rows = new QVBoxLayout(picToolbar_);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(1);
    rows->addLayout(buttons);

    // The commands are in toolbar order, so commands[i] belongs to button i, and to its picture
    // and text.
    const std::function<void()> commands[] = {
        [this] { cmdNew(); },
        [this] { cmdOpen(); },
        [this] { cmdClose(); },
        [this] { add_files({}); },
        [this] { add_folder(false, {}); },
        [this] {
            // The pop-up opens below the Add Folder pair.
            POP1_->popup(cmds_[4]->mapToGlobal(QPoint(0, cmds_[4]->height())));
        },
        [this] { extract_files(); },
        [this] { delete_files(); },
    };
    for (int i = 0; i < 8; ++i) {
        const QStringList parts = ButtonText(i).split(u'@');
        auto* button = new QToolButton(picToolbar_);
        button->setObjectName(QStringLiteral("cmds%1").arg(i));
        button->setAutoRaise(true);
        button->setToolTip(parts.value(1));
        button->setIcon(ToolbarIcon(i, palette()));
        // The arrow button gets no caption and a narrow width, so it sits against the Add Folder
        // button as one pair.
        if (i == 5) {
            button->setIconSize(QSize(12, 24));
            button->setFixedWidth(16);
        } else {
            button->setText(parts.value(0));
            button->setIconSize(QSize(24, 24));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        }
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, [this, c = commands[i]] { Run(c); });
        buttons->addWidget(button);
        // Gaps after Close and after the arrow group the buttons into file, add and extract/delete
        // sets.
        if (i == 2 || i == 5)
            buttons->addSpacing(8);
        // cmds_ indexes match the button numbers, and the browse button is appended last as index
        // 8.
        cmds_.append(button);
    }
    buttons->addStretch(1);

    auto* pathRow = new QHBoxLayout();
    rows->addLayout(pathRow);
    auto* label = new QLabel(QStringLiteral("Archive"), picToolbar_);
    pathRow->addWidget(label);
    Text1_ = new QLineEdit(picToolbar_);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setReadOnly(true);
    Text1_->installEventFilter(this);
    pathRow->addWidget(Text1_, 1); // stretched with the panel
    auto* browse = new QToolButton(picToolbar_);
    browse->setObjectName(QStringLiteral("cmds8"));
    browse->setText(QStringLiteral("..."));
    // The browse button opens an archive, so it shares Open's tooltip.
    browse->setToolTip(ButtonText(1).split(u'@').value(1));
    browse->installEventFilter(this);
    connect(browse, &QToolButton::clicked, this, [this] { Run([this] { cmdOpen(); }); });
    pathRow->addWidget(browse);
    cmds_.append(browse);
}

QAction* frmMain::Action(const QString& name) const {
    // An unknown name gives a null pointer.
    return actions_.value(name);
}

QToolButton* frmMain::ToolButton(int index) const {
    // An index outside 0 to 8 gives a null pointer.
    return cmds_.value(index);
}

QStatusBar* frmMain::StatusBar() const {
    // statusBar() is not const because it may create the bar.
    return const_cast<frmMain*>(this)->statusBar();
}

bool frmMain::ToolbarMark() const {
    return Action(QStringLiteral("mToolbar"))->isChecked();
}

bool frmMain::StatusBarMark() const {
    return Action(QStringLiteral("mStatusBar"))->isChecked();
}

// A command started from inside another Run call is refused as well, since commandRunning_ is
// already set.
void frmMain::Run(const std::function<void()>& command) {
    // One command at a time: while a process or a command runs, the keys and buttons
    // that got through (the window lets events run inside a process) do nothing.
    if (Flags().busy || commandRunning_ || unloaded_)
        return;
    commandRunning_ = true;
    command();
    commandRunning_ = false;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        const auto index = static_cast<int>(cmds_.indexOf(qobject_cast<QToolButton*>(watched)));
        if (index >= 0) {
            const QString text =
                ButtonText(index == 8 ? 1 : index).replace(u'@', QStringLiteral(": "));
            SetStatusText(text + u'.', false, false);
        }
    } else if (watched == Text1_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The path box is read-only, so Enter, Return or Space on it opens the open dialog
        // instead.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            Run([this] { cmdOpen(); });
            return true;
        }
    } else if (alist_ && watched == alist_->viewport() &&
               event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            ListDoubleClick();
        return true; // other buttons do nothing
    } else if (alist_ && watched == alist_ && event->type() == QEvent::KeyPress) {
        // Enter on a row does what a double-click does; the row under the keyboard's
        // focus counts as chosen when nothing else is.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries the keypad modifier, which is masked out. Enter with Shift, Ctrl or
        // Alt goes on to the list.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (alist_->SelectedCount() == 0 && alist_->currentIndex().isValid())
                alist_->selectionModel()->select(alist_->currentIndex(),
                                                 QItemSelectionModel::Select |
                                                     QItemSelectionModel::Rows);
            ListDoubleClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::ListDoubleClick() {
    Run([this] {
        // With an archive open the chosen rows are extracted; otherwise the open dialog appears.
        if (lserv_.IsOpen())
            extract_files();
        else
            cmdOpen();
    });
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A new theme (light to dark) redraws the toolbar pictures in its colours.
    if (event->type() == QEvent::PaletteChange) {
        // Only buttons 0 to 7 have pictures; the browse button shows "..." as text.
        for (int i = 0; i < 8 && i < cmds_.size(); ++i)
            cmds_[i]->setIcon(ToolbarIcon(i, palette()));
    }
}

void frmMain::focusInEvent(QFocusEvent* event) {
    QMainWindow::focusInEvent(event);
    // While the progress window is shown, focus goes to it so its keys work. Otherwise focus goes
    // to the list.
    if (Flags().progressShown && proc_)
        proc_->setFocus();
    else if (alist_)
        alist_->setFocus();
}

// strip removes mnemonic ampersands, and a space is always appended. A keep of false lets the
// timer clear the text. Text equal to what is shown, space included, returns at once, so repeated
// hover messages do not restart the timer.
void frmMain::SetStatusText(const QString& text, bool strip, bool keep) {
    QString caption = text;
    if (strip)
        caption.remove(u'&');
    caption += u' ';
    if (caption == status_->text())
        return;
    impdly_.stop();
    status_->setText(caption);
    if (!keep)
        impdly_.start();
}

void frmMain::SetAssociator(std::function<void(bool remove)> associate) {
    associate_ = std::move(associate);
}

// An empty caption clears the status at once instead of waiting for the timer.
void frmMain::DialogCaption(const QString& caption) {
    if (!caption.isEmpty()) {
        SetStatusText(caption, false, false);
        return;
    }
    impdly_.stop();
    status_->clear();
}

QString frmMain::StatusText() const {
    return status_->text();
}

// Buttons 2 to 7 are the archive commands, the same ones that have a disabled picture. Disabling
// also empties the list, resets the title and clears the path box.
void frmMain::enabler(bool enable) {
    alist_->SetArchiveOpen(enable);
    for (int i = 2; i <= 7; ++i)
        cmds_[i]->setEnabled(enable);
    if (!enable)
        alist_->ClearRows();
    for (QAction* item : std::as_const(archiveItems_))
        item->setEnabled(enable);
    if (!enable) {
        alist_->ClearRows();
        setWindowTitle(ProductTitle());
        Text1_->clear();
    }
}

void frmMain::disabler(bool enable) {
    // The busy flag is the inverse of enable, so Run and closeEvent see a running process.
    Flags().busy = !enable;
    for (QMenu* menu : {mFile_, mArchive_, mView_, mHelp_})
        menu->menuAction()->setEnabled(enable);
    alist_->setEnabled(enable);
    picToolbar_->setEnabled(enable);
}

// The separator line below the toolbar is shown and hidden with it.
void frmMain::cmdToolbar() {
    QAction* mark = Action(QStringLiteral("mToolbar"));
    mark->setChecked(!mark->isChecked());
    picToolbar_->setVisible(mark->isChecked());
    shadow_->setVisible(mark->isChecked());
}

void frmMain::cmdStatusBar() {
    QAction* mark = Action(QStringLiteral("mStatusBar"));
    mark->setChecked(!mark->isChecked());
    statusBar()->setVisible(mark->isChecked());
}

void frmMain::cmdSelectAll() {
    alist_->SelectAllRows();
}

void frmMain::sort_by(int column) {
    alist_->sort_by(column);
}

// LoadWindowSettings leaves both marks inverted, so the cmdToolbar and cmdStatusBar calls below
// flip them back to the stored state and apply it to the bars. Quotes are removed from the command
// line. A path given there is opened; otherwise the stored DisplayOpenDialog setting, when 1,
// closes the splash and opens the open dialog.
void frmMain::LoadForm(const QString& commandLine) {
    setWindowTitle(ProductTitle());
    Text1_->clear();
    Action(QStringLiteral("mAbout"))
        ->setText(QStringLiteral("&About ") + ProductTitle() + QStringLiteral("..."));
    SetBusyCursor(true, false);
    alist_->ColumnSettings(false);
    enabler(false);
    LoadWindowSettings();
    // The window is shown before the list takes focus, since a hidden widget cannot take focus.
    show();
    // Keys go to the list first: Home, Del, Enter act on its rows.
    alist_->setFocus();
    cmdToolbar();
    cmdStatusBar();
    const QString path = QString(commandLine).remove(u'"');
    if (!path.isEmpty()) {
        OpenArchiveFile(path, {});
    } else if (SettingNumber(GetAppSetting(kOptions, QStringLiteral("DisplayOpenDialog"),
                                           QStringLiteral("0"))) == 1) {
        UnloadSplash();
        Run([this] { cmdOpen(); });
    }
    SetBusyCursor(false, false);
}

void frmMain::LoadWindowSettings() {
    // A stored "True" leaves the mark unchecked; LoadForm's cmdToolbar then checks it and shows
    // the bar.
    Action(QStringLiteral("mToolbar"))
        ->setChecked(!SettingBool(
            GetAppSetting(kOptions, QStringLiteral("ToolBar"), QStringLiteral("True"))));
    Action(QStringLiteral("mStatusBar"))
        ->setChecked(!SettingBool(
            GetAppSetting(kOptions, QStringLiteral("StatusBar"), QStringLiteral("True"))));

    const QRect screen = ScreenRect();
    // With no stored Left, the window keeps its current size and is fitted into the screen with a
    // 50-pixel margin.
    if (SettingNumber(GetAppSetting(kOptions, QStringLiteral("Left"), QStringLiteral("-10000"))) ==
        kNoPlacement) {
        FitToDesktop(this, 50);
    } else {
        // Stored values are twips divided by 15. For example, 15000 gives 1000 pixels. The width
        // and height defaults are the screen's size in twips, so they come back as the screen's
        // size.
        const auto twips = [](const QString& key, long fallback) {
            return static_cast<int>(
                SettingNumber(GetAppSetting(kOptions, key, QString::number(fallback))) /
                kTwipsPerPixel);
        };
        const QRect stored(twips(QStringLiteral("Left"), 0), twips(QStringLiteral("Top"), 0),
                           twips(QStringLiteral("Width"), long{screen.width()} * kTwipsPerPixel),
                           twips(QStringLiteral("height"), long{screen.height()} * kTwipsPerPixel));
        const QRect placed = FittedPlacement(stored);
        resize(placed.size());
        move(placed.topLeft());
    }
    long state =
        SettingNumber(GetAppSetting(kOptions, QStringLiteral("WState"), QStringLiteral("0")));
    // Only 0 (normal) and 2 (maximised) are restored. Any other stored value, such as 1, opens the
    // window normal.
    if (state != 0 && state != 2)
        state = 0;
    setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

// The frame and title bar sizes come from the style. For example, with a frame width of 2 and a
// title bar of 20, border is 4 and titleBar is 24. On a 1920 × 1040 area, a stored 3000 × 2000 at
// 0,0 becomes 1912 × 1012 at 0,0. The max(100, …) bounds keep each clamp ordered on very small
// screens.
QRect frmMain::FittedPlacement(const QRect& stored) const {
    // A placement stored on a larger screen, or before the display scale grew, would put
    // the window's edges and buttons out of reach: it is fitted into the screen it is on,
    // leaving room for the frame the window manager adds.
    const QScreen* screen = QGuiApplication::screenAt(stored.topLeft());
    // A stored corner outside every screen falls back to the primary screen's area.
    const QRect area = screen ? screen->availableGeometry() : ScreenRect();
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight) + border;
    const int width = std::clamp(stored.width(), 100, std::max(100, area.width() - 2 * border));
    const int height =
        std::clamp(stored.height(), 100, std::max(100, area.height() - titleBar - border));
    const int left = std::clamp(stored.left(), area.left(),
                                std::max(area.left(), area.right() + 1 - width - 2 * border));
    const int top =
        std::clamp(stored.top(), area.top(),
                   std::max(area.top(), area.bottom() + 1 - height - titleBar - border));
    return QRect(left, top, width, height);
}

void frmMain::SaveWindowSettings() {
    const auto boolText = [](bool value) {
        return value ? QStringLiteral("True") : QStringLiteral("False");
    };
    SaveAppSetting(kOptions, QStringLiteral("ToolBar"), boolText(ToolbarMark()));
    SaveAppSetting(kOptions, QStringLiteral("StatusBar"), boolText(StatusBarMark()));
    const Qt::WindowStates state = windowState();
    // The bar states are saved even when the window is minimised, but its placement is not, so the
    // last normal placement is kept.
    if (state & Qt::WindowMinimized)
        return;
    const bool maximised = (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    // When maximised or full screen, only WState 2 is written, and the stored normal placement
    // stays for the next restore.
    if (!maximised) {
        const auto twips = [](int pixels) {
            return QString::number(long{pixels} * kTwipsPerPixel);
        };
        SaveAppSetting(kOptions, QStringLiteral("Left"), twips(pos().x()));
        SaveAppSetting(kOptions, QStringLiteral("Top"), twips(pos().y()));
        SaveAppSetting(kOptions, QStringLiteral("Width"), twips(width()));
        SaveAppSetting(kOptions, QStringLiteral("Height"), twips(height()));
    }
    SaveAppSetting(kOptions, QStringLiteral("WState"),
                   maximised ? QStringLiteral("2") : QStringLiteral("0"));
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Closing while a process or command runs never closes the window.
    if (Flags().busy || commandRunning_) {
        // A process runs: the close only asks to cancel it.
        event->ignore();
        // The user is asked only when no cancel has been requested and no shutdown is in progress.
        // In those two cases the cancel request is set again without a question.
        if (!Flags().cancelRequested && !Flags().shutdown &&
            Prompt().MsgBox(this, QStringLiteral("Are you sure you want to cancel the process?"),
                            MsgStyle::YesNo | MsgStyle::Exclamation,
                            ProductTitle()) != MsgAnswer::Yes)
            return;
        Flags().cancelRequested = true;
        return;
    }
    Unload();
    event->accept();
}

// A second call does nothing. Setting unloaded_ first also makes Run refuse commands during the
// steps below. Column and window settings are saved while the list and window still exist, before
// the archive is closed and all windows are unloaded.
void frmMain::Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    alist_->ColumnSettings(true);
    SaveWindowSettings();
    CloseArchive();
    UnloadAllWindows();
}

} // namespace manager
