/*
 * Asks a four-way question. Each button carries a fixed result code; a click stores that code
 * through Choose and accepts. Esc or the close box leave choice_ at its starting value of 2.
 */
#include "frmmsgs.h"

#include "AppSettings.h"
#include "HelpFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace manager {

frmmsgs::frmmsgs(QWidget* parent, const QString& message) : QDialog(parent) {
    setObjectName(QStringLiteral("frmmsgs"));
    setWindowTitle(ProductTitle());

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    // CR LF pairs become "\n", and the label shows plain text, so any markup-like characters in
    // the message appear as typed.
    auto* label =
        new QLabel(QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    label->setObjectName(QStringLiteral("lblMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    struct Choice {
        const char* caption;
        const char* name;
        int code;
    };
    static const Choice kChoices[] = {{"&Yes", "cmdYes", 6},
                                      {"Yes to &All", "cmdYesAll", 1},
                                      {"&No", "cmdNo", 7},
                                      {"No to All", "cmdNoAll", 5}};
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const Choice& choice : kChoices) {
        auto* button = new QPushButton(QString::fromLatin1(choice.caption), this);
        button->setObjectName(QString::fromLatin1(choice.name));
        // Only the code-6 entry, "&Yes", is auto-default and default, so Enter answers 6.
        button->setAutoDefault(choice.code == 6);
        button->setDefault(choice.code == 6);
        // Copied into a local so that each lambda captures its own code by value.
        const int code = choice.code;
        connect(button, &QPushButton::clicked, this, [this, code] { Choose(code); });
        buttons->addWidget(button);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    InstallHelpKey(this);
}

void frmmsgs::Choose(int code) {
    choice_ = code;
    accept();
}

} // namespace manager
