#pragma once
// The wizard window's controls: the header, the ten pages in the placeholder panel and
// the buttons, with their fixed captions. The window fills and reads them.
#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace installer::wizard {

class frmexPages {
public:
    // Builds every control as a child of window.
    explicit frmexPages(QWidget* window);

    QLabel* lbltle = nullptr; // page title
    QLabel* lbldes = nullptr; // page description
    QStackedWidget* picfixer = nullptr;
    std::array<QWidget*, 10> pages{};

    QLabel* lblwel = nullptr;
    QCheckBox* repairer = nullptr;
    QPlainTextEdit* txtlic = nullptr;
    QCheckBox* chkaccept = nullptr;
    QPlainTextEdit* txtreadme = nullptr;
    QLabel* lbls6 = nullptr;
    QLineEdit* txtfname = nullptr;
    QLabel* lbls7 = nullptr;
    QLineEdit* txtlname = nullptr;
    QLineEdit* txtdest = nullptr;
    QComboBox* cmbtype = nullptr;
    QListWidget* lstcomps = nullptr;
    QLabel* lbls2 = nullptr;
    QListWidget* lstgroup = nullptr;
    QLineEdit* txtgroup = nullptr;
    QCheckBox* chkdeskicon = nullptr;
    QCheckBox* chkrun = nullptr;
    QCheckBox* chkreadme = nullptr;
    QLabel* lblsttl = nullptr;
    QLabel* lblstt = nullptr;
    QProgressBar* wbxProgress1 = nullptr;
    QPlainTextEdit* txtsum = nullptr;

    std::array<QPushButton*, 5> cmds{};
    QToolButton* btnEx = nullptr;

private:
    QWidget* Page(int step);
    void BuildWelcome();
    void BuildLicence();
    void BuildReadme();
    void BuildInformation();
    void BuildDirectory();
    void BuildComponents();
    void BuildIconGroup();
    void BuildReady();
    void BuildProcess();
    void BuildResult();
};

} // namespace installer::wizard
