// The help pages: every task has its page, links stay inside the folder, nothing is
// fetched from elsewhere, and the build puts the pages beside the program.
#include "Sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

namespace {

// The help folder comes from the KV_SOURCE_DIR macro set by the build, so every test except the
// last checks the pages kept with the sources rather than installed copies.
const QString kSourceHelp = QStringLiteral(KV_SOURCE_DIR "/help");

// Qt's fromStdString reads the file's bytes as UTF-8.
QString Read(const QString& path) {
    return QString::fromStdString(kvtest::Sandbox::ReadFile(path.toStdString()));
}

class HelpPagesTest : public kvtest::SandboxTest {};

TEST_F(HelpPagesTest, TheIndexLinksEveryTaskPage) {
    const QString index = Read(kSourceHelp + "/index.htm");
    const char* pages[] = {"create.htm", "open.htm",    "add.htm",     "extract.htm",
                           "delete.htm", "options.htm", "security.htm"};
    for (const char* page : pages) {
        EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1\"").arg(page))) << page;
        EXPECT_TRUE(QFileInfo(kSourceHelp + "/" + page).isFile()) << page;
    }
}

TEST_F(HelpPagesTest, LinksAreRelativeAndResolve) {
    const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    const QStringList pages = QDir(kSourceHelp).entryList({"*.htm"}, QDir::Files);
    // Eight means the seven task pages plus the index, so an empty or misplaced folder fails here
    // instead of passing with a loop that never runs.
    ASSERT_GE(pages.size(), 8);
    for (const QString& page : pages) {
        const QString html = Read(kSourceHelp + "/" + page);
        EXPECT_TRUE(html.contains("<title>")) << page.toStdString();
        // Any src attribute fails the page, so images and scripts are never embedded, although the
        // reference pattern also captures src values for the checks below.
        EXPECT_FALSE(html.contains("src=\"")) << page.toStdString();
        auto it = reference.globalMatch(html);
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            EXPECT_FALSE(target.contains("://"))
                << page.toStdString() << " " << target.toStdString();
            EXPECT_FALSE(target.startsWith('/')) << page.toStdString();
            // The anchor is dropped before resolving, so "add.htm#options" is checked as add.htm;
            // a bare "#top" leaves an empty name, which resolves to the folder itself and fails
            // isFile.
            const QString file = target.section('#', 0, 0);
            EXPECT_TRUE(QFileInfo(kSourceHelp + "/" + file).isFile())
                << page.toStdString() << " -> " << target.toStdString();
        }
    }
}

TEST_F(HelpPagesTest, TheProtectionPageIsHonest) {
    const QString page = Read(kSourceHelp + "/security.htm");
    for (const char* fact : {"not strong encryption", "password check is stored in the archive",
                             "stored in plain", "no integrity check"})
        EXPECT_TRUE(page.contains(fact, Qt::CaseInsensitive)) << fact;
}

TEST_F(HelpPagesTest, TheExtractPageSaysAClosedQuestionKeepsTheFile) {
    // simplified() collapses line breaks and runs of spaces, so the sentence still matches when
    // the HTML wraps it.
    const QString page = Read(kSourceHelp + "/extract.htm").simplified();
    EXPECT_TRUE(page.contains("Closing that question without an answer keeps the file"));
    EXPECT_FALSE(page.contains("without an answer replaces"));
}

TEST_F(HelpPagesTest, TheBuildInstallsThePagesBesideTheProgram) {
    const QString installed = QStringLiteral(KV_BINARY_DIR "/manager/help/index.htm");
    ASSERT_TRUE(QFileInfo(installed).isFile());
    // The installed index must equal the source index exactly.
    EXPECT_EQ(Read(installed), Read(kSourceHelp + "/index.htm"));
}

} // namespace
