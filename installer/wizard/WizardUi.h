#pragma once
// The installer's user interface with windows: message boxes, the Process page's
// labels and bar on the wizard window, the preparation window, and the open dialog for
// an uninstall file chosen by hand.
#include "installer/InstallerUi.h"
#include "installer/StartupUi.h"

#include <QPointer>

namespace installer::wizard {

class frmex;

class WizardUi : public installer::InstallerUi, public installer::StartupUi {
public:
    // Until the wizard window exists, questions have no owner and status goes nowhere.
    void SetWizard(frmex* wizard) { wizard_ = wizard; }

    installer::PromptAnswer Ask(const std::string& text, installer::PromptButtons buttons,
                                installer::PromptIcon icon, installer::PromptAnswer defaultButton,
                                const std::string& caption) override;
    void SetStatus(const std::string& text, const std::string& title) override;
    void SetProgress(int percent) override;
    void ShowPrep(const std::string& text, bool show, int counter, bool ownerEnabled) override;
    void ProcessEvents() override;
    void RunEnded() override;
    void PrepareUnvisitedPages() override;

    std::string AskOpenFile(const std::string& filter, std::uint32_t flags) override;

    // "description|pattern" pairs as Qt's "description (pattern)" entries.
    static QString QtFilter(const std::string& filter);

private:
    QPointer<frmex> wizard_;
};

} // namespace installer::wizard
