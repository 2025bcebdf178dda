// The preparation window's countdown and the background window's colour schemes, on the
// offscreen platform. The countdown is driven tick by tick, never by waiting.
#include "Sandbox.h"
#include "installer/wizard/ShowPrep.h"
#include "installer/wizard/frmbg.h"
#include "installer/wizard/frmprep.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

using installer::wizard::CurrentPrep;
using installer::wizard::frmbg;
using installer::wizard::frmprep;
using installer::wizard::ShowPrep;

namespace {

// Tests the preparation window (frmprep, reached through ShowPrep and CurrentPrep) by calling
// dly_Timer by hand. In the positive-counter case, a queued call ticks the window from inside the
// wait that ShowPrep starts. The fixture gives each test a visible owner widget and an expander
// that wraps text in angle brackets, so the label shows that expansion ran. TearDown hides any
// leftover window, flushes deferred deletes, and only then drops the owner and the expander. The
// background window (frmbg) is checked both through its band arithmetic in Bands and BandColor and
// through the pixels of a grabbed image.
class PrepWindowTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        owner = std::make_unique<QWidget>();
        owner->show();
        installer::wizard::SetPrepExpander(
            [](const std::string& text) { return "<" + text + ">"; });
    }
    void TearDown() override {
        // Closes any preparation window a failing test left open, before its owner goes.
        ShowPrep(nullptr, "", false, 0, true);
        // Processes posted DeferredDelete events so deletions asked for by a closed window take
        // effect while the owner still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        owner.reset();
        installer::wizard::SetPrepExpander(nullptr);
        kvtest::SandboxTest::TearDown();
    }
    std::unique_ptr<QWidget> owner;
};

TEST_F(PrepWindowTest, CountdownFillsTheBarInTenthsThenCloses) {
    // Counter -1 shows the bar and starts the countdown; false as the last argument disables the
    // owner while the window is up.
    ShowPrep(owner.get(), "Wait", true, -1, false);
    QPointer<frmprep> prep = CurrentPrep();
    ASSERT_TRUE(prep);
    EXPECT_FALSE(owner->isEnabled());
    EXPECT_EQ(prep->lblstt()->text(), "<Wait>");
    EXPECT_TRUE(prep->wbxProgress1()->isVisibleTo(prep));
    EXPECT_TRUE(prep->dly()->isActive());
    EXPECT_EQ(prep->dly()->interval(), 58);
    EXPECT_EQ(prep->Total(), 10);
    EXPECT_EQ(prep->ParentFrom(), owner.get());

    std::vector<int> values;
    // Ten hand-driven ticks fill the bar in steps of 10; at the tenth tick the interval becomes
    // 100 and the window is still current.
    for (int tick = 1; tick <= 10; ++tick) {
        prep->dly_Timer();
        values.push_back(prep->wbxProgress1()->value());
        EXPECT_EQ(prep->dly()->interval(), tick < 10 ? 58 : 100) << tick;
        EXPECT_EQ(CurrentPrep(), prep.data()) << tick;
    }
    EXPECT_EQ(values, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));

    prep->dly_Timer(); // the eleventh tick closes it and gives the owner back
    EXPECT_EQ(CurrentPrep(), nullptr);
    EXPECT_TRUE(owner->isEnabled());
    EXPECT_EQ(prep->wbxProgress1()->value(), 100);
}

TEST_F(PrepWindowTest, WithoutCounterStaysUntilHidden) {
    // Counter 0 means no timer and a hidden bar; true as the last argument keeps the owner
    // enabled.
    ShowPrep(owner.get(), "Working", true, 0, true);
    frmprep* prep = CurrentPrep();
    ASSERT_NE(prep, nullptr);
    EXPECT_TRUE(owner->isEnabled());
    EXPECT_FALSE(prep->dly()->isActive());
    EXPECT_FALSE(prep->wbxProgress1()->isVisibleTo(prep));
    EXPECT_TRUE(prep->isVisible());

    // A second window replaces the first.
    ShowPrep(owner.get(), "Again", true, 0, false);
    ASSERT_NE(CurrentPrep(), nullptr);
    EXPECT_EQ(CurrentPrep()->lblstt()->text(), "<Again>");
    EXPECT_FALSE(owner->isEnabled());

    // Showing false closes the current window and enables the owner again.
    ShowPrep(owner.get(), "", false, 0, false);
    EXPECT_EQ(CurrentPrep(), nullptr);
    EXPECT_TRUE(owner->isEnabled());
}

TEST_F(PrepWindowTest, PositiveCounterWaitsForTheCountdown) {
    int ticks = 0;
    // Posted before the wait starts; runs inside the window's local event loop.
    QMetaObject::invokeMethod(
        qApp,
        [&ticks] {
            // Ticks until the window has closed itself; each pass must find it modal.
            while (frmprep* prep = CurrentPrep()) {
                EXPECT_TRUE(prep->isModal() || prep->windowModality() != Qt::NonModal);
                prep->dly_Timer();
                ++ticks;
            }
        },
        Qt::QueuedConnection);
    ShowPrep(owner.get(), "Initializing", true, 2, true);
    // Counter 2 takes 21 ticks, the last of which closes the window, and ShowPrep returns only
    // after that.
    EXPECT_EQ(ticks, 21);
    EXPECT_EQ(CurrentPrep(), nullptr);
    EXPECT_TRUE(owner->isEnabled());
}

TEST(BackgroundBandsTest, SchemesAndIntensities) {
    // Schemes 0, 4 and 17 have no bands. Scheme 5 at height 1000 has 101 bands of 10 pixels going
    // down, with red rising by 3 per band and capped at 255. Scheme 1 runs the same bands up from
    // the bottom.
    EXPECT_TRUE(frmbg::Bands(0, 1000).empty());
    EXPECT_TRUE(frmbg::Bands(4, 1000).empty());
    EXPECT_TRUE(frmbg::Bands(17, 1000).empty());

    const auto down = frmbg::Bands(5, 1000);
    ASSERT_EQ(down.size(), 101u);
    EXPECT_EQ(down[1].y0, 0);
    EXPECT_EQ(down[1].y1, 10);
    EXPECT_EQ(down[0].color, QColor(3, 127, 127));
    EXPECT_EQ(down[1].color, QColor(6, 127, 127));
    EXPECT_EQ(down[2].color, QColor(9, 127, 127));
    EXPECT_EQ(down.back().color, QColor(255, 127, 127)); // capped at 255

    const auto up = frmbg::Bands(1, 1000);
    ASSERT_EQ(up.size(), 101u);
    EXPECT_EQ(up[1].y0, 1000);
    EXPECT_EQ(up[1].y1, 990);
    EXPECT_EQ(up[1].color, QColor(6, 0, 0));

    EXPECT_EQ(frmbg::BandColor(14, 200), QColor(255, 200, 200));
    EXPECT_EQ(frmbg::BandColor(15, 30), QColor(30, 157, 30));
    EXPECT_EQ(frmbg::BandColor(16, 300), QColor(255, 255, 255));
    EXPECT_EQ(frmbg::BandColor(9, 60), QColor(255, 60, 255));
}

class BackgroundWindowTest : public kvtest::SandboxTest {};

TEST_F(BackgroundWindowTest, PaintsTheSchemeAndTheBanner) {
    frmbg bg;
    EXPECT_EQ(bg.windowTitle(), "Gantry");
    bg.resize(400, 300);

    // Scheme 4 with a banner: a white window with black and grey banner pixels in its top-left 300
    // by 60.
    bg.Configure(4, true, "Demo Installation Wizard");
    QImage white = bg.grab().toImage();
    EXPECT_EQ(white.pixelColor(390, 290), QColor(255, 255, 255));
    bool black = false;
    bool grey = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) {
            const QColor c = white.pixelColor(x, y);
            black = black || c == QColor(0, 0, 0);
            grey = grey || c == QColor(200, 200, 200);
        }
    EXPECT_TRUE(black);
    EXPECT_TRUE(grey);

    // Scheme 1 without a banner: bright red at the top, fading to almost black at the bottom, with
    // no green.
    bg.Configure(1, false, "");
    const QImage red = bg.grab().toImage();
    EXPECT_GT(red.pixelColor(200, 1).red(), 240);
    EXPECT_LT(red.pixelColor(200, 298).red(), 20);
    EXPECT_EQ(red.pixelColor(200, 150).green(), 0);
}

TEST_F(BackgroundWindowTest, PicturesAreLoadedOnlyFromPictureFiles) {
    frmbg bg;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const std::string picture = Path("step1.png");
    ASSERT_TRUE(image.save(QString::fromStdString(picture)));
    // A real PNG loads into imglog; a text file is refused.
    EXPECT_TRUE(bg.LoadPicture(QString::fromStdString(picture)));
    EXPECT_FALSE(bg.imglog()->pixmap().isNull());
    EXPECT_FALSE(bg.LoadPicture(QString::fromStdString(WriteFile("notes.txt", "text"))));
}

} // namespace
