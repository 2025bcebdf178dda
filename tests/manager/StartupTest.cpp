// Start-up and shutdown: the first start (licence, association and its desktop
// mirror), the splash, the command line, and the window's layout kept from one start
// to the next.
#include "WindowFixture.h"

#include "AssociationMirror.h"
#include "ToolbarIcons.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>

namespace MsgAnswer = manager::MsgAnswer;

namespace kvtest {
namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

constexpr std::uint32_t kClassesRoot = 0x80000000u;

std::string ClassesValue(const std::string& key) {
    return manager::IO().GetRegValue("", "", "", "<none>", key, kClassesRoot);
}

// Each test starts with cleared flags; TearDown closes the window before unloading the splash, so
// no fade timer outlives a test and the next test sees Splash() as null.
class ManagerStartupTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // ResetFlags clears state read through Flags(), such as splashShown and busy, so one
        // test's values do not leak into the next.
        manager::ResetFlags();
    }
    void TearDown() override {
        Stop();
        manager::UnloadSplash();
        manager::ResetFlags();
        QCoreApplication::processEvents();
        SandboxTest::TearDown();
    }
    // Start may return null, as when the licence is declined; window_ owns the window so Stop and
    // TearDown can close it.
    manager::frmMain* Start(const QString& commandLine = {}) {
        window_ = manager::StartProgram(commandLine);
        return window_.get();
    }
    void Stop() {
        if (window_) {
            // close() runs the window's close handling, which stores the layout (see the layout
            // test), and processEvents lets queued work settle before the object is destroyed.
            window_->close();
            QCoreApplication::processEvents();
            window_.reset();
        }
        manager::ResetFlags();
    }
    static void Set(const char* key, const char* value) {
        manager::SaveAppSetting("Options", key, value);
    }
    static QString Get(const char* key) { return manager::GetAppSetting("Options", key, "<none>"); }

    // As a member, the prompt is installed before any Start and stays installed until after
    // TearDown's Stop.
    ScriptedPrompt prompt_;
    std::unique_ptr<manager::frmMain> window_;
};

TEST_F(ManagerStartupTest, FirstStartAsksForTheLicenceAndAssociatesArchives) {
    Answer accept;
    accept.accept = true;
    // The licence answer is the only one queued, and a log of exactly one question proves a first
    // start asks nothing else, no open dialog included.
    prompt_.Push(accept);
    manager::frmMain* w = Start();
    ASSERT_NE(w, nullptr);

    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].kind, "AcceptLicence");
    EXPECT_EQ(Get("Accosiate"), "1");
    const QString program = QCoreApplication::applicationFilePath();
    // stem is the program path without its last suffix; the registered icon and command append
    // ".exe" to it, while the desktop entry checked below must name the real file.
    const QString stem = QFileInfo(program).path() + "/" + QFileInfo(program).completeBaseName();
    EXPECT_EQ(ClassesValue(".tva"), "tvafile");
    EXPECT_EQ(ClassesValue("tvafile"), "Tessellar Encrypted Archive");
    EXPECT_EQ(Q(ClassesValue("tvafile\\DefaultIcon")), stem + ".exe,1");
    EXPECT_EQ(Q(ClassesValue("tvafile\\Shell\\Open\\command")), "\"" + stem + ".exe\" \"%1\"");
    EXPECT_EQ(ClassesValue("tvafile\\Shell\\Open"), "&Open");
    EXPECT_EQ(ClassesValue("tvafile\\Shell"), "Open");

    // The desktop mirror runs the program itself.
    const std::string desktop =
        platform::AssociationMirror::ApplicationsFolder() + "/kv-tvafile.desktop";
    ASSERT_TRUE(std::filesystem::exists(desktop));
    const std::string entry = ReadFile(desktop);
    EXPECT_NE(entry.find("Exec="), std::string::npos);
    EXPECT_NE(entry.find(program.toStdString()), std::string::npos) << entry;
    // The Exec line names the actual program, never the registry-style ".exe" name.
    EXPECT_EQ(entry.find(program.toStdString() + ".exe"), std::string::npos) << entry;

    // Splash up and fading 1.5 s after the window; no open dialog; built-in columns.
    ASSERT_NE(manager::Splash(), nullptr);
    EXPECT_TRUE(manager::Splash()->isVisible());
    EXPECT_TRUE(manager::Splash()->Timer().isActive());
    EXPECT_EQ(manager::Splash()->Timer().interval(), 1500);
    EXPECT_TRUE(manager::Flags().splashShown);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Tessellar");
    // With nothing stored, each of the six columns starts at the list's own default width.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w->List()->horizontalHeader()->sectionSize(i), w->List()->DefaultColumnWidth(i))
            << i;
    EXPECT_TRUE(w->ToolbarMark());
    EXPECT_TRUE(w->StatusBarMark());
}

TEST_F(ManagerStartupTest, DecliningTheLicenceLeavesNothingBehind) {
    Answer decline;
    decline.accept = false;
    prompt_.Push(decline);
    // A declined licence makes Start return null and writes neither the setting nor any class key.
    EXPECT_EQ(Start(), nullptr);
    EXPECT_EQ(Get("Accosiate"), "<none>");
    EXPECT_EQ(ClassesValue(".tva"), "<none>");
}

TEST_F(ManagerStartupTest, LaterStartsDoNotAssociateAgain) {
    // With the setting already stored no licence question is asked, and with "0" no association is
    // written.
    Set("Accosiate", "0");
    Set("DisplaySplash", "0");
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(prompt_.Asked().empty());
    EXPECT_EQ(ClassesValue(".tva"), "<none>");
}

TEST_F(ManagerStartupTest, AssociationIsRemovedAgainWhenUnchecked) {
    // The argument works as a removal switch: false writes the keys and the desktop file, true
    // removes both, as the checks below show.
    manager::AssociateArchiveType(false);
    ASSERT_EQ(ClassesValue(".tva"), "tvafile");
    const std::string desktop =
        platform::AssociationMirror::ApplicationsFolder() + "/kv-tvafile.desktop";
    ASSERT_TRUE(std::filesystem::exists(desktop));
    manager::AssociateArchiveType(true);
    EXPECT_EQ(ClassesValue(".tva"), "<none>");
    EXPECT_EQ(ClassesValue("tvafile"), "<none>");
    EXPECT_EQ(ClassesValue("tvafile\\Shell\\Open\\command"), "<none>");
    EXPECT_FALSE(std::filesystem::exists(desktop));
}

TEST_F(ManagerStartupTest, ClosingStoresTheLayoutAndTheNextStartRestoresIt) {
    Set("Accosiate", "1");
    Set("DisplaySplash", "0");
    manager::frmMain* w = Start();
    ASSERT_NE(w, nullptr);
    QHeaderView* header = w->List()->horizontalHeader();
    header->resizeSection(0, 210);
    header->resizeSection(3, 95);
    header->moveSection(header->visualIndex(4), 0);
    w->move(40, 60);
    w->resize(700, 500);
    // Triggering the item hides the status bar, which is later stored as "False".
    w->Action("mStatusBar")->trigger();
    Stop();

    EXPECT_EQ(Get("ColumnWidth#0"), "210");
    EXPECT_EQ(Get("ColumnWidth#3"), "95");
    // Logical column 4 was moved to visual position 0, and that position is stored under its
    // logical number.
    EXPECT_EQ(Get("ColumnOrder#4"), "0");
    // Placement is stored in twips at 15 per pixel: left 40 gives 600, top 60 gives 900, width 700
    // gives 10500 and height 500 gives 7500.
    EXPECT_EQ(Get("Left"), "600");
    EXPECT_EQ(Get("Top"), "900");
    EXPECT_EQ(Get("Width"), "10500");
    EXPECT_EQ(Get("Height"), "7500");
    EXPECT_EQ(Get("WState"), "0");
    EXPECT_EQ(Get("ToolBar"), "True");
    EXPECT_EQ(Get("StatusBar"), "False");

    w = Start();
    ASSERT_NE(w, nullptr);
    header = w->List()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 210);
    EXPECT_EQ(header->sectionSize(3), 95);
    EXPECT_EQ(header->visualIndex(4), 0);
    EXPECT_EQ(w->pos(), QPoint(40, 60));
    EXPECT_EQ(w->size(), QSize(700, 500));
    EXPECT_TRUE(w->ToolbarMark());
    EXPECT_FALSE(w->StatusBarMark());
    EXPECT_TRUE(prompt_.Asked().empty());
}

TEST_F(ManagerStartupTest, StoredWindowStatesComeBackNormalOrMaximised) {
    Set("Accosiate", "1");
    Set("DisplaySplash", "0");
    // Only a stored "2" brings the window back maximised; "1" and the unknown "7" both give a
    // normal window, and no value starts it minimised.
    const std::pair<const char*, bool> cases[] = {
        {"0", false}, {"1", false}, {"2", true}, {"7", false}};
    for (const auto& [stored, maximised] : cases) {
        Set("WState", stored);
        manager::frmMain* w = Start();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->isMaximized(), maximised) << stored;
        EXPECT_FALSE(w->isMinimized()) << stored;
        Stop();
    }
}

TEST_F(ManagerStartupTest, SplashFollowsItsSetting) {
    Set("Accosiate", "1");
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"1.0", true}, {"true", false}, {"0", false}, {"2", false}};
    for (const auto& [stored, shown] : cases) {
        Set("DisplaySplash", stored);
        ASSERT_NE(Start(), nullptr);
        EXPECT_EQ(manager::Splash() != nullptr, shown) << stored;
        // Unloading before Stop leaves Splash() null for the next case.
        manager::UnloadSplash();
        Stop();
    }
}

TEST_F(ManagerStartupTest, SplashFadesInTwentyMillisecondStepsThenUnloads) {
    manager::frmsplash* splash = manager::LoadSplash();
    splash->show();
    EXPECT_TRUE(manager::Flags().splashShown);
    // The first tick ends the 1500 ms wait and switches to fading at 20 ms per step, with opacity
    // still at 255.
    splash->Tick(); // the wait is over
    EXPECT_TRUE(splash->Fading());
    EXPECT_EQ(splash->Timer().interval(), 20);
    EXPECT_EQ(splash->Opacity(), 255);
    // Each tick lowers opacity by 25, so after ten ticks it is 255 - 250 = 5.
    for (int step = 1; step <= 10; ++step) {
        splash->Tick();
        EXPECT_EQ(splash->Opacity(), 255 - 25 * step);
    }
    EXPECT_TRUE(splash->isVisible());
    splash->Tick(); // 5 - 25 is below 0
    // Because the next value would be negative, the splash hides and clears splashShown instead of
    // taking opacity -20.
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(manager::Flags().splashShown);
}

TEST_F(ManagerStartupTest, CommandLineIsOnePathWithoutQuotes) {
    // Every argument after the program name is joined with single spaces and surrounding quotes
    // are stripped; with no arguments the path is empty, and {"/a", "b/x.tva"} gives "/a b/x.tva".
    EXPECT_EQ(manager::CommandLinePath({"keepvault"}), "");
    EXPECT_EQ(manager::CommandLinePath({"keepvault", "\"/a b/x.tva\""}), "/a b/x.tva");
    EXPECT_EQ(manager::CommandLinePath({"keepvault", "/a", "b/x.tva"}), "/a b/x.tva");
    EXPECT_EQ(manager::CommandLinePath({"keepvault", "/x.tva", "/y.tva"}), "/x.tva /y.tva");
}

TEST_F(ManagerStartupTest, CommandLineArchiveIsOpenedAfterThePassword) {
    Set("Accosiate", "1");
    Set("DisplaySplash", "0");
    const std::string archive = Path("a b/x.tva");
    std::filesystem::create_directories(Path("a b"));
    {
        // The scoped engine creates the archive and is destroyed before the window opens the same
        // file.
        LatchServ engine;
        engine.SetArchive(archive);
        engine.SetPassword("pw");
        ASSERT_TRUE(engine.CreateArchive() & latch::Success);
    }
    prompt_.Text("pw");
    // The path is quoted because it contains a space.
    manager::frmMain* w = Start("\"" + Q(archive) + "\"");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_EQ(prompt_.Asked()[0].kind, "AskPassword");
    EXPECT_EQ(w->ArchiveName(), Q(archive));
    EXPECT_TRUE(w->Engine().IsOpen());

    // Two paths are one path that does not exist: reported, and the window stays.
    Stop();
    prompt_.Clear();
    prompt_.Code(MsgAnswer::Ok);
    w = Start(Q(archive) + " " + Q(archive));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    EXPECT_TRUE(prompt_.Asked()[0].text.endsWith("Or Archive already opened."));
    EXPECT_FALSE(w->Engine().IsOpen());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ManagerStartupTest, OpenDialogAtStartWhenAsked) {
    Set("Accosiate", "1");
    Set("DisplayOpenDialog", "1");
    // An empty file list stands for a cancelled open dialog.
    prompt_.Files({});
    ASSERT_NE(Start(), nullptr);
    ASSERT_EQ(prompt_.Asked().size(), 1u);
    // For an open dialog the logged text holds the dialog's title.
    EXPECT_EQ(prompt_.Asked()[0].text, "Open Archive");
    EXPECT_EQ(manager::Splash(), nullptr); // unloaded before the dialog
}

TEST_F(ManagerStartupTest, DefaultExtractionFolder) {
    Set("Accosiate", "1");
    Set("DisplaySplash", "0");
    const std::string archive = Path("Docs/secret.tva");
    std::filesystem::create_directories(Path("Docs"));
    {
        LatchServ engine;
        engine.SetArchive(archive);
        engine.SetPassword("pw");
        ASSERT_TRUE(engine.CreateArchive() & latch::Success);
    }
    manager::frmMain* w = Start();
    ASSERT_NE(w, nullptr);
    prompt_.Text("pw");
    w->OpenArchiveFile(Q(archive), {});
    ASSERT_TRUE(w->Engine().IsOpen());
    // "/archive" in any letter case means a folder named after the archive's base name, placed
    // beside it; any other value is a parent folder, with or without a trailing slash, to which
    // that base name and "/" are added.
    const std::pair<const char*, std::string> cases[] = {
        {"/archive", Path("Docs/secret/")},
        {"/ARCHIVE", Path("Docs/secret/")},
        {"/srv/Out", "/srv/Out/secret/"},
        {"/srv/Out/", "/srv/Out/secret/"},
    };
    for (const auto& [stored, expected] : cases) {
        Set("ExtractFolder", stored);
        EXPECT_EQ(w->ResolveFolder(), Q(expected)) << stored;
    }
}

TEST_F(ManagerStartupTest, AStoredPlacementLargerThanTheScreenIsFittedIntoIt) {
    Set("Accosiate", "1");
    Set("DisplaySplash", "0");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        int left, top, width, height; // pixels, stored as twips
    } cases[] = {
        {0, 0, area.width() * 3, area.height() * 3},         // from a larger screen
        {area.width() - 40, area.height() - 40, 700, 500},   // off the right and bottom
        {-5000, -5000, area.width() / 2, area.height() / 2}, // off the top left
        {0, 0, area.width() * 2, area.height() * 2},         // stored before a scale of 2
    };
    for (const auto& c : cases) {
        // Each pixel value is multiplied by 15 before it is stored, the same twips the window
        // writes on close.
        Set("Left", std::to_string(c.left * 15).c_str());
        Set("Top", std::to_string(c.top * 15).c_str());
        Set("Width", std::to_string(c.width * 15).c_str());
        Set("Height", std::to_string(c.height * 15).c_str());
        manager::frmMain* w = Start();
        ASSERT_NE(w, nullptr);
        // frameGeometry includes the window decorations, so the whole frame must lie inside the
        // available area.
        EXPECT_TRUE(area.contains(w->frameGeometry()))
            << c.left << "," << c.top << " " << c.width << "x" << c.height << " -> " << w->x()
            << "," << w->y() << " " << w->width() << "x" << w->height();
        // Fitting may shrink the width, but never below the stored width or half the screen,
        // whichever is smaller.
        EXPECT_GE(w->width(), std::min(c.width, area.width() / 2));
        Stop();
    }
}

TEST_F(ManagerStartupTest, ToolbarPicturesStayVisibleInADarkTheme) {
    QPalette dark;
    for (auto role : {QPalette::Window, QPalette::Button})
        dark.setColor(role, QColor(45, 45, 48));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        dark.setColor(role, QColor(235, 235, 235));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    for (const bool enabled : {true, false}) {
        const QColor ground =
            dark.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Button);
        for (int i = 0; i <= 8; ++i) { // 8: the "..." button's dots
            const QImage picture = manager::ToolbarPixmap(i, enabled, 32, dark).toImage();
            int visible = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor pixel = picture.pixelColor(x, y);
                    // A pixel counts as visible when it is more than half opaque and its lightness
                    // differs from the button ground by more than 0.25 on the 0 to 1 scale; each
                    // picture needs at least 20 such pixels, enabled and disabled.
                    if (pixel.alpha() > 128 &&
                        std::abs(pixel.lightnessF() - ground.lightnessF()) > 0.25)
                        ++visible;
                }
            EXPECT_GE(visible, 20) << "picture " << i << (enabled ? "" : " disabled");
        }
    }
}

TEST_F(ManagerStartupTest, ToolbarPicturesHaveTheirOwnDisabledState) {
    for (int i = 0; i < 8; ++i) {
        const QImage on = manager::ToolbarPixmap(i, true).toImage();
        const QImage off = manager::ToolbarPixmap(i, false).toImage();
        EXPECT_FALSE(on.isNull());
        // Pictures 0 and 1 have no disabled form of their own, so their disabled pixmap equals the
        // enabled one; from 2 up the two differ.
        EXPECT_EQ(on != off, i >= 2) << i;
        EXPECT_EQ(manager::ToolbarHasDisabledPicture(i), i >= 2) << i;
    }
}

} // namespace
} // namespace kvtest
