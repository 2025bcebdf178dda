#pragma once
// The wizard window's own dialogs besides message boxes (those go through
// installer::InstallerUi::Ask): the folder browser, the save dialog and opening the web
// link. The program answers them with Qt dialogs and the shell, tests with fixed answers.
#include <string>

namespace installer::wizard {

class WizardPrompts {
public:
    virtual ~WizardPrompts() = default;
    // BrowsePath: a folder, or the empty text when the dialog was cancelled.
    virtual std::string AskFolder(const std::string& title) = 0;
    // ShowSaveDialog with a "description|pattern" filter; empty when cancelled.
    virtual std::string AskSaveFile(const std::string& filter) = 0;
    // Opens a web page with the desktop's opener.
    virtual void OpenUrl(const std::string& url) = 0;
};

// The dialogs of the desktop: QFileDialog and the shell's opener.
class DesktopPrompts : public WizardPrompts {
public:
    std::string AskFolder(const std::string& title) override;
    std::string AskSaveFile(const std::string& filter) override;
    void OpenUrl(const std::string& url) override;
};

} // namespace installer::wizard
