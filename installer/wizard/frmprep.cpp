/*
 * A frameless "please wait" dialog that counts itself down. set_conter loads total and remaining
 * with ten ticks per count. Each dly_Timer tick decrements remaining and moves the bar to the
 * elapsed share. The last tick runs at kLastTickMs, and once remaining drops below zero the timer
 * stops and ShowPrep is called with the stored owner.
 */
#include "installer/wizard/frmprep.h"

#include "installer/wizard/ShowPrep.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace installer::wizard {

frmprep::frmprep(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), picture_(new QLabel(this)),
      lblstt_(new QLabel(this)), wbxProgress1_(new QProgressBar(this)), dly_(new QTimer(this)) {
    setObjectName("frmprep");
    lblstt_->setObjectName("lblstt");
    wbxProgress1_->setObjectName("wbxProgress1");
    dly_->setObjectName("dly");
    // With delete-on-close off, closing the dialog does not destroy the object.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // The program's icon (resource 303 of the original layout).
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    picture_->setPixmap(icon.pixmap(32, 32));

    lblstt_->setWordWrap(true);
    lblstt_->setMinimumWidth(260);
    wbxProgress1_->setRange(0, 100);
    wbxProgress1_->setValue(0);
    wbxProgress1_->setTextVisible(false);
    wbxProgress1_->setVisible(false);

    auto* row = new QHBoxLayout;
    row->addWidget(picture_, 0, Qt::AlignTop);
    row->addWidget(lblstt_, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(wbxProgress1_);

    connect(dly_, &QTimer::timeout, this, &frmprep::dly_Timer);
}

void frmprep::set_conter(std::int16_t count) {
    // Example: count 5 gives 50 ticks. The clamp keeps the product within int16, and a negative
    // count gives 0.
    const int ticks = std::clamp(static_cast<int>(count) * 10, 0, 32767);
    total_ = static_cast<std::int16_t>(ticks);
    remaining_ = total_;
}

void frmprep::dly_Timer() {
    --remaining_;
    if (total_ > 0) {
        // Example: total 50 and remaining 40 after ten ticks gives 20%.
        const double percent = (total_ - remaining_) * 100.0 / total_;
        // The last tick goes past the total; the bar stays full.
        wbxProgress1_->setValue(std::clamp(static_cast<int>(std::lround(percent)), 0, 100));
    }
    if (remaining_ < 1)
        dly_->setInterval(kLastTickMs);
    if (remaining_ < 0) {
        dly_->stop();
        QWidget* owner = parentFrom_;
        ShowPrep(owner, "", false, 0, true);
    }
}

} // namespace installer::wizard
