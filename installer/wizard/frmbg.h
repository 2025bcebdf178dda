#pragma once
// The background window behind the wizard: the whole screen in one of the colour
// schemes of "BgColor" (bands of rising intensity, or white), the wizard title as a
// banner with a shadow, and the picture of the current step. It never keeps the focus.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

namespace installer::wizard {

class frmbg : public QWidget {
    Q_OBJECT

public:
    explicit frmbg(QWidget* parent = nullptr);

    // One painted band: from y0 to y1 (either order), full width.
    struct Band {
        int y0 = 0;
        int y1 = 0;
        QColor color;
    };
    // The bands of scheme c on a screen of the given height; none for 4 (white) and for
    // schemes without bands (0, 17 ...).
    static std::vector<Band> Bands(int scheme, int height);
    // The colour of scheme c at intensity k (components above 255 count as 255).
    static QColor BandColor(int scheme, int k);

    // Scheme ("BgColor"), whether the banner is printed ("BgBanner") and its text.
    void Configure(int scheme, bool banner, const QString& bannerText);
    // The wording changed (repair option): the banner is painted again.
    void SetBannerText(const QString& text);
    // The step's picture ("Bmp"); false when the file is no picture.
    bool LoadPicture(const QString& file);

    // The window that gets the focus whenever this one would.
    void SetWizard(QWidget* wizard) { wizard_ = wizard; }

    int Scheme() const { return scheme_; }
    QLabel* imglog() const { return imglog_; }

    static int Twips(int twips, int dpi) { return twips * dpi / 1440; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PassFocus();

    QLabel* imglog_;
    QPointer<QWidget> wizard_;
    int scheme_ = 0;
    bool banner_ = false;
    QString bannerText_;
};

} // namespace installer::wizard
