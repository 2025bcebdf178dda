#pragma once
// The main window: one archive engine for its whole life, the contents list, and
// every command of the menus, toolbar and keyboard. The window is split over
// frmMain.cpp (layout, menus, toolbar, status, settings), frmMainCommands.cpp (open,
// new, close, properties, options, help), frmMainTransfer.cpp (add, extract,
// delete) and frmMainEvents.cpp (the engine's events, busy and cancel).
#include "LatchServ.h"
#include "frmproc.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolButton;
class QFrame;

namespace manager {

class ContentsList;

// The overwrite decision of a running batch.
enum class Decision { None = 0, ReplaceThis = -1, ReplaceAll = -2, SkipThis = 1, SkipAll = 2 };

class frmMain : public QMainWindow, private LatchServListener {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load steps: caption, columns, settings, show, command line.
    void LoadForm(const QString& commandLine);

    // Public methods other windows and the start object call.
    void sort_by(int column);
    void delete_files();
    void enabler(bool enable);
    void extract_files();
    QString ArchiveName() const;
    bool OpenCurArchive(const QString& path, const QString& password);
    bool CloseArchive();
    void add_files(const QStringList& list);
    void disabler(bool enable);
    void add_folder(bool includeSubfolders, const QString& folder);
    // Files and folders dropped on the list: files as add_files, folders as add_folder
    // with their subfolders.
    void add_dropped(const QStringList& paths);
    void RefreshArchive();
    bool OpenArchiveFile(const QString& path, const QString& password);

    // Status bar text: strip removes "&", keep leaves it standing (else it is
    // cleared after 2600 ms).
    void SetStatusText(const QString& text, bool strip, bool keep);
    QString StatusText() const;
    // While the password or extract dialog is open the status bar shows its caption
    // (cleared after the status delay); an empty caption empties the bar when it closes.
    void DialogCaption(const QString& caption);
    // The default extraction folder of the open archive (not created).
    QString ResolveFolder() const;

    // Parts for other windows and tests.
    LatchServ& Engine() { return lserv_; }
    ContentsList* List() const { return alist_; }
    QAction* Action(const QString& name) const;
    QToolButton* ToolButton(int index) const; // cmds(0..8)
    QLineEdit* PathBox() const { return Text1_; }
    QMenu* PopupMenu() const { return POP1_; }
    QWidget* Toolbar() const { return picToolbar_; }
    QStatusBar* StatusBar() const;
    bool ToolbarMark() const;
    bool StatusBarMark() const;
    frmproc* ProgressDialog() const { return proc_.data(); }
    // What the Options command runs to write (false) or remove (true) the ".tva"
    // association; by default AssociateArchiveType.
    void SetAssociator(std::function<void(bool remove)> associate);
    bool Unloaded() const { return unloaded_; }

    // Commands of the menus and toolbar.
    void cmdNew();
    void cmdOpen();
    void cmdClose();
    void cmdProperties();
    void cmdExit();
    void cmdSelectAll();
    void cmdToolbar();
    void cmdStatusBar();
    void cmdOptions();
    void cmdContents();
    void cmdWebsite();
    void cmdCheckForUpdates();
    void cmdAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Layout and settings (frmMain.cpp).
    void BuildMenus();
    void BuildToolbar();
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption,
                     const QKeySequence& key, bool archive, std::function<void()> command);
    void LoadWindowSettings();
    // A stored placement (pixels) fitted into the screen it is on.
    QRect FittedPlacement(const QRect& stored) const;
    void SaveWindowSettings();
    void Unload();
    // Runs a command unless a process or another command is running.
    void Run(const std::function<void()>& command);
    // A double-click in the list, or Enter on it: Extract, or Open when no archive is open.
    void ListDoubleClick();

    // Engine events (frmMainEvents.cpp).
    void InvalidPath(std::string& path, std::string& kind, std::int32_t& code) override;
    void Progress(std::int16_t& percent, std::int32_t& operation, std::string& text) override;
    void Complete(std::int32_t& operation) override;
    void Error(std::int32_t& operation, std::string& message) override;
    void FatalError(std::int32_t& operation, std::string& message) override;
    void AllowCancel(bool& allowed) override;
    void CompleteCleanup(std::int32_t operation);
    void CheckUrgentCancel();
    void ShowProgressDialog(std::int32_t operation);
    void CloseProgressDialog();
    void BusyCaption(bool busy);
    void ShowContents();
    void RequestClose();
    void PassCancel();

    // Transfer helpers (frmMainTransfer.cpp).
    void AddOne(const QString& file, const QString& base, bool inFolder, bool& stop);
    int AskReplace(const QString& file, const std::string& storedPath);

    LatchServ lserv_;
    ContentsList* alist_ = nullptr;
    QWidget* picToolbar_ = nullptr;
    QFrame* shadow_ = nullptr;
    QLineEdit* Text1_ = nullptr;
    QList<QToolButton*> cmds_;
    QMenu* mFile_ = nullptr;
    QMenu* mArchive_ = nullptr;
    QMenu* mView_ = nullptr;
    QMenu* mHelp_ = nullptr;
    QMenu* POP1_ = nullptr;
    QHash<QString, QAction*> actions_;
    QList<QAction*> archiveItems_; // tagged "@1"
    QTimer impdly_;
    QLabel* status_ = nullptr;
    QPointer<frmproc> proc_;
    std::function<void(bool remove)> associate_;

    bool batch_ = false;
    Decision decision_ = Decision::None;
    bool commandRunning_ = false;
    bool unloaded_ = false;
    QString engineFailure_;         // the engine's FatalError texts of an open or an addition
    std::int16_t lastPercent_ = -1; // what the progress dialog shows
    std::string lastText_;
    QElapsedTimer sinceEvents_;
};

} // namespace manager
