#pragma once
// The wizard window: ten pages of which the step list picks those shown, Back and Next,
// the Process page that runs the installation, uninstall or repair, and the result.
// Every text goes through the macros, so the wording follows the run.
#include "installer/log/ActionContext.h"
#include "installer/pages/FolderPage.h"
#include "installer/pages/InfoPage.h"
#include "installer/pages/ReadyPage.h"
#include "installer/pages/SelectionPages.h"
#include "installer/pages/StepTitles.h"
#include "installer/wizard/WizardPrompts.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

class QPlainTextEdit;

namespace installer::wizard {

class frmexPages;

// The run and the background window as the wizard needs them; each may be left empty.
struct WizardHooks {
    std::function<void()> StartProcess; // start_process
    std::function<void()> CloseRun;     // the run's CloseRun, as the window closes
    std::function<void(const std::string&)> ShowBannerPicture; // frmbg's imglog
    std::function<void()> RepaintBackground;                   // new wording
    std::function<void(bool)> ShowBackground;                  // wizard minimised or not
    std::function<void()> CloseBackground;
    std::function<void()> Terminate; // EndRun, once the window has closed
};

class frmex : public QWidget {
    Q_OBJECT

public:
    // Form_Initialize and Form_Load; the caller then calls load_page once and shows it.
    frmex(installer::ActionContext& context, WizardPrompts& prompts, WizardHooks hooks = {},
          QWidget* parent = nullptr);
    ~frmex() override;

    // Shows the page of CurrentStep, moving over unlisted steps.
    void load_page();
    void add_report(const std::string& text, std::int16_t kind);
    // The Process page's status labels and progress bar.
    void set_status(const std::string& text, const std::string& title);
    void set_progress(int percent);
    // The run has ended: buttons and captions follow.
    void RunEnded();
    // start_process found the destination empty: prepare the folder, the selection and
    // the groups as visiting those pages would.
    void PrepareUnvisitedPages();

    // The buttons: 0 Close/Cancel, 1 Back, 2 Next, 3 Browse, 4 Save.
    void cmds_Click(int index);
    void btnEx_Click();

    int CurrentStep() const { return currentStep_; }
    bool Closed() const { return closed_; }
    installer::SelectionPages& Selection() { return selection_; }
    frmexPages& Pages() { return *pages_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void show_title();
    void show_header();
    bool recheck_pages();
    bool check_info();
    bool check_folder(bool quiet);
    void set_button(int index, bool enabled, int focus);
    void PreparePage();
    void PrepareWelcome();
    void PrepareLicence();
    void PrepareReadme();
    void PrepareInformation();
    void PrepareDirectory();
    void PrepareComponents();
    void PrepareIconGroup();
    void PrepareReady();
    void PrepareProcess();
    void PrepareResult();
    void ShowBanner();
    void load_text(QPlainTextEdit* box, const std::string& file);
    void SaveReport(const std::string& file);

    void chkaccept_Click();
    void repairer_Click();
    void cmbtype_Click(int index);
    void lstcomps_Click(int row);
    void lstgroup_Click(int row);
    void SyncSelectionWidgets();
    void SyncGroupWidgets();
    void ReadFieldsFromWidgets();
    void WriteFieldsToWidgets();

    bool Form_Unload();
    void CloseWindow();
    installer::PromptAnswer Ask(const std::string& text, installer::PromptIcon icon,
                                installer::PromptAnswer defaultButton);
    std::string Expand(const std::string& text) const;

    installer::ActionContext& context_;
    WizardPrompts& prompts_;
    WizardHooks hooks_;
    installer::SelectionPages selection_;
    installer::StepTitles stepTitles_;
    installer::InfoPage infoPage_;
    installer::FolderPage folderPage_;
    installer::ReadyPage readyPage_;
    std::unique_ptr<frmexPages> pages_;

    int currentStep_ = 0;
    bool movingForward_ = true;
    int bannerStep_ = -1;
    int loadDepth_ = 0; // recheck_pages calls load_page from inside load_page
    bool syncingWidgets_ = false;
    bool closing_ = false; // Form_Unload has agreed: the close event goes through
    bool closed_ = false;
    // A close accepted while the run is on the stack: the window stays alive (and the
    // run is ended) until start_process has returned.
    bool inRun_ = false;
    bool deleteAfterRun_ = false;
    bool terminateAfterRun_ = false;
};

} // namespace installer::wizard
