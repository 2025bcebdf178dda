/*
 * Shows or closes the single preparation dialog, tracked by a guarded pointer so that a deleted
 * dialog reads as null. Showing always closes any earlier dialog first. A nonzero counter starts
 * its progress timer, and a positive counter makes the call wait in a local event loop until the
 * dialog finishes or is destroyed. Texts pass through the optional expander before display.
 */
#include "installer/wizard/ShowPrep.h"

#include "installer/wizard/frmprep.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <cstdlib>
#include <utility>

namespace installer::wizard {

namespace {

QPointer<frmprep>& Current() {
    static QPointer<frmprep> current;
    return current;
}

std::function<std::string(const std::string&)>& Expander() {
    static std::function<std::string(const std::string&)> expander;
    return expander;
}

void ClosePrep() {
    QPointer<frmprep> prep = Current();
    // The pointer is cleared before the dialog is closed, so a call made meanwhile sees no current
    // dialog.
    Current() = nullptr;
    if (!prep)
        return;
    prep->dly()->stop();
    prep->done(QDialog::Accepted); // ends a modal wait
    prep->hide();
    prep->deleteLater();
}

} // namespace

frmprep* CurrentPrep() {
    return Current();
}

void SetPrepExpander(std::function<std::string(const std::string&)> expander) {
    Expander() = std::move(expander);
}

void ShowPrep(QWidget* owner, const std::string& text, bool show, int counter, bool ownerEnabled) {
    if (owner)
        owner->setEnabled(show ? ownerEnabled : true);
    if (!show) {
        ClosePrep();
        if (owner)
            owner->update();
        return;
    }

    ClosePrep();
    auto* prep = new frmprep(owner);
    Current() = prep;
    prep->dly()->stop();
    prep->dly()->setInterval(0);
    prep->dly()->setInterval(frmprep::kTickMs);
    prep->ParentFrom(owner);
    const auto& expand = Expander();
    prep->lblstt()->setText(QString::fromStdString(expand ? expand(text) : text));
    if (counter != 0) {
        // Example: counter -5 sets 5 and runs the timer without waiting, while counter 5 also
        // blocks until the dialog ends.
        prep->set_conter(static_cast<std::int16_t>(std::abs(counter)));
        prep->wbxProgress1()->setVisible(true);
        prep->dly()->start();
    }
    if (counter >= 1) {
        prep->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
        QEventLoop wait;
        QObject::connect(prep, &QDialog::finished, &wait, &QEventLoop::quit);
        QObject::connect(prep, &QObject::destroyed, &wait, &QEventLoop::quit);
        prep->show();
        wait.exec();
        return;
    }
    prep->show();
}

} // namespace installer::wizard
