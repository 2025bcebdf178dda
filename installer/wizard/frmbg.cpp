/*
 * Paints a full-screen backdrop. Bands turns a "BgColor" scheme and the window height into
 * coloured strips; paintEvent fills them, then prints the banner text three times to draw a
 * shadow. A label shows the step picture. Configure and SetBannerText only store values and
 * request a repaint. Clicks, keys, focus and activation all end in PassFocus, which hands
 * activation to the window set by SetWizard.
 */
#include "installer/wizard/frmbg.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace installer::wizard {

// A frameless top-level window that takes no keyboard focus; the bold 18-point font is the
// banner's. The picture label sits 130 by 260 twips in: at 96 dpi, 12480/1440 = 8 and 24960/1440 =
// 17 px after integer division.
frmbg::frmbg(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), imglog_(new QLabel(this)) {
    setObjectName("frmbg");
    setWindowTitle("Gantry");
    imglog_->setObjectName("imglog");
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    QFont banner("Tahoma", 18);
    banner.setBold(true);
    setFont(banner);
    imglog_->move(Twips(130, logicalDpiX()), Twips(260, logicalDpiY()));
}

QColor frmbg::BandColor(int scheme, int k) {
    // m lifts k by 127 for schemes 14 to 16, capped at 255: k = 100 gives (227, 100, 100) for
    // scheme 14. c clamps the k above 255 that Bands reaches.
    const int m = std::min(k + 127, 255);
    const auto c = [](int value) { return std::clamp(value, 0, 255); };
    switch (scheme) {
    case 1:
        return QColor(c(k), 0, 0);
    case 2:
        return QColor(0, c(k), 0);
    case 3:
        return QColor(0, 0, c(k));
    case 5:
        return QColor(c(k), 127, 127);
    case 6:
        return QColor(127, c(k), 127);
    case 7:
        return QColor(127, 127, c(k));
    case 8:
        return QColor(c(k), 255, 255);
    case 9:
        return QColor(255, c(k), 255);
    case 10:
        return QColor(255, 255, c(k));
    case 11:
        return QColor(255, c(k), c(k));
    case 12:
        return QColor(255, c(k), 255);
    case 13:
        return QColor(c(k), c(k), 255);
    case 14:
        return QColor(c(m), c(k), c(k));
    case 15:
        return QColor(c(k), c(m), c(k));
    case 16:
        return QColor(c(k), c(k), c(m));
    default:
        // Any other scheme, 4 included, gives an invalid colour; Bands never asks for those.
        return QColor();
    }
}

std::vector<frmbg::Band> frmbg::Bands(int scheme, int height) {
    std::vector<Band> bands;
    // A scheme outside 1 to 3 and 5 to 16, white 4 included, or a non-positive height yields an
    // empty list.
    const bool downward = scheme >= 5 && scheme <= 16;
    const bool upward = scheme >= 1 && scheme <= 3;
    if ((!downward && !upward) || height <= 0)
        return bands;
    const double step = height / 100.0;
    double k = 0;
    // Bands of a hundredth of the screen, from the top down (5 to 16) or from the
    // bottom up (1 to 3), each a little brighter than the one before.
    double previous = downward ? 0.0 : height;
    // Makes 101 bands, with k rising by 3 each: round(0 + 2.55) = 3, round(3 + 2.55) = 6, and so
    // on. k reaches 255 at index 84 and ends at 303, which BandColor clamps. For height 1000 the
    // step is 10 px, and band 1 runs from 0 to 10 at k = 6. Band 0 has y0 == y1.
    for (int index = 0; index <= 100; ++index) {
        const double y = downward ? index * step : height - index * step;
        k = std::round(k + 2.55);
        Band band;
        band.y0 = static_cast<int>(std::lround(previous));
        band.y1 = static_cast<int>(std::lround(y));
        band.color = BandColor(scheme, static_cast<int>(k));
        bands.push_back(band);
        previous = y;
    }
    return bands;
}

void frmbg::Configure(int scheme, bool banner, const QString& bannerText) {
    scheme_ = scheme;
    banner_ = banner;
    bannerText_ = bannerText;
    QPalette colours = palette();
    // Only white scheme 4 changes the palette; other schemes keep the palette's window colour
    // under the painted bands.
    if (scheme_ == 4)
        colours.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    setPalette(colours);
    update();
}

void frmbg::SetBannerText(const QString& text) {
    bannerText_ = text;
    update();
}

bool frmbg::LoadPicture(const QString& file) {
    QPixmap picture;
    if (!picture.load(file))
        return false;
    imglog_->setPixmap(picture);
    imglog_->adjustSize();
    return true;
}

void frmbg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Upward bands have y0 below y1, hence min and max; a zero-height band such as band 0 still
    // gets one pixel row.
    for (const Band& band : Bands(scheme_, height())) {
        const int top = std::min(band.y0, band.y1);
        const int bottom = std::max(band.y0, band.y1);
        painter.fillRect(0, top, width(), std::max(bottom - top, 1), band.color);
    }
    if (!banner_)
        return;
    // On white (scheme 4) the banner is black with a light grey shadow; on the others it is white
    // with a black shadow.
    const QColor shadow = scheme_ == 4 ? QColor(200, 200, 200) : QColor(Qt::black);
    const QColor text = scheme_ == 4 ? QColor(Qt::black) : QColor(Qt::white);
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    const auto print = [&](int twips, const QColor& colour) {
        painter.setPen(colour);
        const QPoint at(Twips(twips, dpiX), Twips(twips, dpiY));
        painter.drawText(QRect(at, QSize(width(), height())), Qt::AlignLeft | Qt::AlignTop,
                         bannerText_);
    };
    // Shadows at 120 and 160 twips with the text at 140 put the text between two offset copies; at
    // 96 dpi the offsets are 8, 10 and 9 px.
    print(120, shadow);
    print(160, shadow);
    print(140, text);
}

void frmbg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Band positions depend on the height, so a new size needs a full repaint.
    update();
}

void frmbg::PassFocus() {
    // Nothing happens while the wizard is missing or hidden.
    if (!wizard_ || !wizard_->isVisible())
        return;
    QPointer<QWidget> target = wizard_;
    // After the event that brought the focus here has been handled.
    QTimer::singleShot(0, target, [target] {
        if (target) {
            target->raise();
            target->activateWindow();
        }
    });
}

void frmbg::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    PassFocus();
}

void frmbg::keyPressEvent(QKeyEvent* event) {
    // The key is left unhandled; the press only moves activation to the wizard.
    event->ignore();
    PassFocus();
}

void frmbg::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    PassFocus();
}

bool frmbg::event(QEvent* event) {
    // Window activation is passed on too, whatever brought it.
    if (event->type() == QEvent::WindowActivate)
        PassFocus();
    return QWidget::event(event);
}

} // namespace installer::wizard
