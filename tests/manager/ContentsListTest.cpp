// The contents list: columns and their settings, rows, sorting with its reverse flag,
// the selection summary, the properties message, and a list of 100 000 entries.
#include "ContentsList.h"
#include "AppSettings.h"
#include "ContentsModel.h"
#include "FileTypeCache.h"
#include "LatchServ.h"
#include "PromptScript.h"
#include "Sandbox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <sys/stat.h>

#include <memory>

using manager::ContentsList;
using manager::ContentsModel;
using manager::ContentsRow;

namespace {

// Settings group under which the list stores its column widths as "ColumnWidth#n" and its column
// order as "ColumnOrder#n".
const QString kOptions = QStringLiteral("Options");

// One archive entry as the tests describe it; modified is a day count from 1899-12-30 with the
// time of day as the fraction.
struct EntryData {
    const char* name;
    const char* path;
    std::int32_t size;
    double modified;
    std::int16_t attributes;
};

// Builds an archive directory in the given order, passing each entry's size to both size arguments
// of Add, so the list's rows come out in the same order.
std::shared_ptr<LEArchive> MakeFiles(const std::vector<EntryData>& entries) {
    auto files = std::make_shared<LEArchive>();
    for (const EntryData& s : entries)
        files->Add(s.name, s.path, s.size, s.modified, s.attributes, 405, s.size, 0, "");
    return files;
}

// Formats bytes the way the expected summary totals and the properties message do, so the expected
// strings follow whatever the locale makes of them.
QString Kilo(std::int64_t bytes) {
    return ContentsModel::ByteText(bytes, 1, true);
}

class ContentsListTest : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // The file type cache is a process-wide singleton; clearing it keeps type positions from
        // one test from leaking into the next.
        manager::FileTypeCache::Instance().Clear();
    }

    // Fills the list through the engine's directory.
    void Fill(ContentsList& list, const std::vector<EntryData>& entries) {
        // The list shows the engine's records rather than a copy, so the engine stays in the
        // fixture, where it outlives every list built in a test body.
        engine_.SetFiles(MakeFiles(entries));
        list.ShowContents(engine_);
    }

    static QStringList Column(const ContentsList& list, int column) {
        QStringList texts;
        for (int r = 0; r < list.RowCount(); ++r)
            texts << list.Model()->CellText(r, column);
        return texts;
    }

    static void MoveMouse(ContentsList& list) {
        // A move with no buttons pressed, at a point inside the viewport, is enough for the list
        // to post its status text.
        const QPointF pos(5, 5);
        QMouseEvent move(QEvent::MouseMove, pos, list.viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &move);
    }

    kvtest::PromptScript prompt_;
    LatchServ engine_;
};

TEST_F(ContentsListTest, ColumnsHaveTheirHeadersWidthsAndAlignment) {
    ContentsList list;
    list.ColumnSettings(false);
    const char* headers[] = {"File", "Path", "Size", "Modified", "Type", "Attributes"};
    const int widths[] = {120, 120, 80, 80, 80, 100};
    ASSERT_EQ(list.model()->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list.model()->headerData(i, Qt::Horizontal).toString(), headers[i]);
        // Size and Modified may be widened beyond their base width so that their longest texts
        // fit; the other columns keep their exact width.
        if (i == 2 || i == 3)
            EXPECT_GE(list.columnWidth(i), widths[i]) << i;
        else
            EXPECT_EQ(list.columnWidth(i), widths[i]) << i;
        EXPECT_EQ(list.columnWidth(i), list.DefaultColumnWidth(i)) << i;
        EXPECT_EQ(list.horizontalHeader()->visualIndex(i), i);
    }
    Fill(list, {{"a.txt", "docs", 5, 45000.0, 0}});
    const auto align = list.model()->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_TRUE(align & Qt::AlignRight);
}

TEST_F(ContentsListTest, DefaultWidthsShowAWholeDateAndTheLargestSize) {
    ContentsList list;
    list.resize(900, 300);
    list.ColumnSettings(false);
    list.show();
    // Late in a year, late in the day: the widest a date of this locale gets.
    const double date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2031, 12, 29))) +
                        (23 * 3600 + 59 * 60 + 58) / 86400.0;
    // 2147483647 is the largest value the entry's 32-bit size field holds, so its text is the
    // widest size the column must show.
    Fill(list, {{"a.txt", "docs", 2147483647, date, 32}});
    const struct {
        int column;
        QString text;
    } cells[] = {{2, ContentsModel::SizeText(2147483647)}, {3, ContentsModel::DateText(date)}};
    for (const auto& cell : cells) {
        ASSERT_EQ(list.model()->index(0, cell.column).data().toString(), cell.text);
        // The cell draws its text inside the column, less the item's margins.
        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.rect = list.visualRect(list.model()->index(0, cell.column));
        const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list);
        // Each side loses the focus frame margin plus one pixel, so the width left for text is the
        // column width minus 2 * (margin + 1).
        EXPECT_GE(option.rect.width() - 2 * (margin + 1),
                  list.fontMetrics().horizontalAdvance(cell.text))
            << cell.column << " " << cell.text.toStdString();
    }
}

struct WidthCase {
    const char* stored;
    int expected; // -1: the built-in width
};

TEST_F(ContentsListTest, StoredWidthsAreCheckedWhenRestored) {
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    // Read from these cases: widths above the screen width become 100; zero, unparsable and
    // negative values other than -1 become 50; -1 asks for the built-in width; anything else in
    // range, even 1, is kept.
    const WidthCase cases[] = {{"0", 50},  {"100000", 100}, {"abc", 50}, {"-1", -1},
                               {"-7", 50}, {"150", 150},    {"1", 1}};
    for (const WidthCase& c : cases) {
        manager::SaveAppSetting(kOptions, QStringLiteral("ColumnWidth#2"), c.stored);
        // A new list per case, because stored widths are read only when ColumnSettings(false)
        // runs.
        ContentsList list;
        list.ColumnSettings(false);
        EXPECT_EQ(list.columnWidth(2), c.expected == -1 ? list.DefaultColumnWidth(2) : c.expected)
            << c.stored;
    }
    manager::SaveAppSetting(kOptions, QStringLiteral("ColumnWidth#2"),
                            QString::number(screenWidth + 1));
    ContentsList list;
    list.ColumnSettings(false);
    EXPECT_EQ(list.columnWidth(2), 100);
}

TEST_F(ContentsListTest, StoredOrderIsClampedToTheLastPosition) {
    manager::SaveAppSetting(kOptions, QStringLiteral("ColumnOrder#1"), QStringLiteral("9"));
    ContentsList list;
    list.ColumnSettings(false);
    // Position 9 is beyond the six columns, so column 1 goes last and the columns after it move up
    // one place, while column 0 stays first.
    EXPECT_EQ(list.horizontalHeader()->visualIndex(1), 5);
    EXPECT_EQ(list.horizontalHeader()->logicalIndex(0), 0);
}

TEST_F(ContentsListTest, StoredLayoutComesBack) {
    {
        ContentsList list;
        list.ColumnSettings(false);
        list.setColumnWidth(0, 222);
        list.setColumnWidth(5, 33);
        list.horizontalHeader()->moveSection(4, 0); // "Type" first
        // ColumnSettings(true) writes the current layout; the scope then destroys this list before
        // a fresh one reads the layout back.
        list.ColumnSettings(true);
    }
    EXPECT_EQ(manager::GetAppSetting(kOptions, QStringLiteral("ColumnWidth#0"), {}), "222");
    // Order is stored per logical column as its visual position, so Type, moved to the front,
    // stores 0.
    EXPECT_EQ(manager::GetAppSetting(kOptions, QStringLiteral("ColumnOrder#4"), {}), "0");
    ContentsList list;
    list.ColumnSettings(false);
    EXPECT_EQ(list.columnWidth(0), 222);
    EXPECT_EQ(list.columnWidth(5), 33);
    const int visualOrder[] = {4, 0, 1, 2, 3, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list.horizontalHeader()->logicalIndex(i), visualOrder[i]) << i;
}

TEST_F(ContentsListTest, RowsShowTheEntries) {
    ContentsList list;
    list.ColumnSettings(false);
    // 45000.5 is noon of 2023-03-15.
    Fill(list, {{"a.TXT", "docs", 2048, 45000.5, 33},
                {"README", "", 0, 45000.0, 0},
                {"b.txt", "docs\\sub", 7, 45000.0, 2 | 4}});
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(Column(list, 0), QStringList({"a.TXT", "README", "b.txt"}));
    EXPECT_EQ(Column(list, 1), QStringList({"docs", "", "docs\\sub"}));
    EXPECT_EQ(list.Model()->CellText(0, 2),
              QString::fromStdString(manager::IO().FormatByte(2048, 0, false)));
    // 33 shows as "AR", 2 | 4 as "HS" and 0 as an empty cell.
    EXPECT_EQ(Column(list, 5), QStringList({"AR", "", "HS"}));
    // Midnight shows the date alone; noon adds the time.
    EXPECT_TRUE(list.Model()->CellText(0, 3).startsWith(list.Model()->CellText(1, 3) + " "));
    EXPECT_TRUE(list.Model()->CellText(1, 3).contains("2023"));
    // One cache position for both spellings of ".txt".
    EXPECT_EQ(list.Model()->RowAt(0).typeIndex, list.Model()->RowAt(2).typeIndex);
    EXPECT_EQ(list.Model()->CellText(0, 4), list.Model()->CellText(2, 4));
    EXPECT_FALSE(list.model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(list.Model()->RowAt(r).itemData, r);
}

TEST_F(ContentsListTest, TheListShowsTheEnginesOwnRecords) {
    // No copy of the entries: what the directory holds is what the list shows.
    ContentsList list;
    Fill(list, {{"a.txt", "docs", 1, 45000.0, 0}, {"b.txt", "docs", 2, 45000.0, 0}});
    // Item is counted from one here, so Item(2) is the second entry, "b.txt", whose itemData is 1.
    engine_.Files()->Item(2)->strName = "renamed.txt";
    EXPECT_EQ(Column(list, 0), QStringList({"a.txt", "renamed.txt"}));
    // The first sort_by(0) on a new list sets the reverse flag, whereas the first sort_by(2) in
    // the sorting test leaves it clear.
    list.sort_by(0); // the first sort by the first column reverses it
    ASSERT_TRUE(list.SortNegative());
    EXPECT_EQ(Column(list, 0), QStringList({"renamed.txt", "a.txt"}));
    EXPECT_EQ(list.Model()->RowAt(0).itemData, 1);
}

TEST_F(ContentsListTest, AnEmptyArchiveSummarisesToNothing) {
    ContentsList list;
    QSignalSpy summary(&list, &ContentsList::SummaryChanged);
    Fill(list, {});
    EXPECT_EQ(list.RowCount(), 0);
    // Filling emits SummaryChanged exactly once, even for an empty archive.
    ASSERT_EQ(summary.count(), 1);
    EXPECT_EQ(summary.at(0).at(0).toString(),
              "Selected 0 file(s) 0 Byte, Total 0 file(s), " + Kilo(0));
}

TEST_F(ContentsListTest, RefillSummaryCountsRowsAndTotal) {
    ContentsList list;
    QSignalSpy summary(&list, &ContentsList::SummaryChanged);
    Fill(list, {{"a", "", 1024, 1.0, 0}, {"b", "", 512, 1.0, 0}});
    ASSERT_EQ(summary.count(), 1);
    EXPECT_EQ(summary.at(0).at(0).toString(),
              "Selected 0 file(s) 0 Byte, Total 2 file(s), " + Kilo(1536));
    list.SelectAllRows();
    // Once every row is selected, the selected part carries its byte text as well, formatted by
    // ByteText(…, 0, true).
    EXPECT_EQ(list.RefillSummary(), "Selected 2 file(s) " + ContentsModel::ByteText(1536, 0, true) +
                                        ", Total 2 file(s), " + Kilo(1536));
}

TEST_F(ContentsListTest, MouseMovementSummarisesAndKeyboardSelectionDoesNot) {
    ContentsList list;
    list.resize(400, 300);
    Fill(list, {{"a", "", 1, 1.0, 0}, {"b", "", 2, 1.0, 0}, {"c", "", 3, 1.0, 0}});
    QSignalSpy summary(&list, &ContentsList::SummaryChanged);

    MoveMouse(list);
    ASSERT_EQ(summary.count(), 1);
    // With no archive open, a mouse move posts the help hint instead of a summary.
    EXPECT_EQ(summary.at(0).at(0).toString(), "For Help, press F1");

    list.SetArchiveOpen(true);
    list.setFocus();
    list.setCurrentIndex(list.model()->index(0, 0));
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(list.SelectedCount(), 2);
    // Shift+Down selects two rows, yet no summary is emitted; only mouse movement refreshes it.
    EXPECT_EQ(summary.count(), 1);

    MoveMouse(list);
    ASSERT_EQ(summary.count(), 2);
    // The summary sent on a mouse move counts the selected files without their size; the total is
    // 1 + 2 + 3 = 6 bytes.
    EXPECT_EQ(summary.at(1).at(0).toString(), "Selected 2 file(s), Total 3 file(s), " + Kilo(6));
}

TEST_F(ContentsListTest, SortingFollowsTheReverseFlagQuirk) {
    ContentsList list;
    Fill(list, {{"alpha", "", 999, 1.0, 0}, {"Zulu", "", 1024, 2.0, 0}, {"mike", "", 5, 3.0, 0}});
    // Sizes: the largest first while the flag is clear.
    list.sort_by(2);
    EXPECT_FALSE(list.SortNegative());
    EXPECT_EQ(Column(list, 0), QStringList({"Zulu", "alpha", "mike"}));
    // The same column again sets the flag: the smallest first.
    list.sort_by(2);
    EXPECT_TRUE(list.SortNegative());
    EXPECT_EQ(Column(list, 0), QStringList({"mike", "alpha", "Zulu"}));
    // Another column keeps the flag: names from Z to A, without regard to case.
    list.sort_by(0);
    EXPECT_TRUE(list.SortNegative());
    EXPECT_EQ(Column(list, 0), QStringList({"Zulu", "mike", "alpha"}));
    // Dates: the newest first once the flag is clear again.
    list.sort_by(0);
    list.sort_by(3);
    EXPECT_FALSE(list.SortNegative());
    // Flag clear on dates puts the newest first: mike (3.0), Zulu (2.0), alpha (1.0).
    EXPECT_EQ(Column(list, 0), QStringList({"mike", "Zulu", "alpha"}));
}

TEST_F(ContentsListTest, TheVeryFirstClickOnFileReverses) {
    ContentsList list;
    Fill(list, {{"b", "", 1, 1.0, 0}, {"C", "", 1, 1.0, 0}, {"a", "", 1, 1.0, 0}});
    // A header click takes the same path as sort_by; a case-insensitive reverse gives C, b, a.
    list.horizontalHeader()->sectionClicked(0);
    EXPECT_TRUE(list.SortNegative());
    EXPECT_EQ(Column(list, 0), QStringList({"C", "b", "a"}));
}

struct CompareCase {
    int column;
    bool reverse;
    ContentsRow a;
    ContentsRow b;
    bool aFirst;
    bool bFirst;
};

TEST_F(ContentsListTest, ComparisonTable) {
    // Only the fields that the compared columns read are set; the rest keep ContentsRow's
    // defaults.
    auto row = [](const char* name, std::int64_t size, double date, int attributes = 0) {
        ContentsRow r;
        r.name = name;
        r.size = size;
        r.modified = date;
        r.attributes = attributes;
        return r;
    };
    const CompareCase cases[] = {
        {0, false, row("apple", 0, 0), row("Banana", 0, 0), true, false},
        {0, true, row("apple", 0, 0), row("Banana", 0, 0), false, true},
        {0, false, row("Same", 0, 0), row("same", 0, 0), false, false},
        {2, false, row("x", 1024, 0), row("y", 999, 0), true, false},
        {2, true, row("x", 1024, 0), row("y", 999, 0), false, true},
        // Equal sizes and dates never sort first either way round.
        {2, false, row("x", 7, 0), row("y", 7, 0), false, false},
        {2, true, row("x", 7, 0), row("y", 7, 0), false, false},
        {3, false, row("x", 0, 45001.0), row("y", 0, 45000.0), true, false},
        {3, true, row("x", 0, 45001.0), row("y", 0, 45000.0), false, true},
        {3, false, row("x", 0, 45000.25), row("y", 0, 45000.25), false, false},
        // Attribute letters are text: "A" before "AR".
        {5, false, row("x", 0, 0, 32), row("y", 0, 0, 33), true, false},
    };
    int i = 0;
    for (const CompareCase& c : cases) {
        // Asking both ways round checks that SortsFirst is a strict ordering: equal rows must give
        // false in both directions.
        EXPECT_EQ(ContentsModel::SortsFirst(c.a, c.b, c.column, c.reverse), c.aFirst) << i;
        EXPECT_EQ(ContentsModel::SortsFirst(c.b, c.a, c.column, c.reverse), c.bFirst) << i;
        ++i;
    }
}

TEST_F(ContentsListTest, EqualSizesKeepTheirOrder) {
    ContentsList list;
    Fill(list, {{"one", "", 10, 1.0, 0}, {"two", "", 10, 1.0, 0}, {"three", "", 10, 1.0, 0}});
    list.sort_by(2);
    // Equal keys keep their fill order, so the sort is stable.
    EXPECT_EQ(Column(list, 0), QStringList({"one", "two", "three"}));
}

TEST_F(ContentsListTest, SelectionFollowsTheRowsThroughASort) {
    ContentsList list;
    Fill(list, {{"a", "", 3, 1.0, 0}, {"b", "", 1, 1.0, 0}, {"c", "", 2, 1.0, 0}});
    list.selectionModel()->select(list.model()->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.selectionModel()->select(list.model()->index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(list.SelectedItemData(), QList<int>({0, 1}));
    list.sort_by(2);
    list.sort_by(2); // smallest first: b, c, a
    EXPECT_EQ(Column(list, 0), QStringList({"b", "c", "a"}));
    // Still entries 0 and 1, now in view order.
    EXPECT_EQ(list.SelectedItemData(), QList<int>({1, 0}));
    list.SelectAllRows();
    EXPECT_EQ(list.SelectedItemData(), QList<int>({1, 2, 0}));
    list.ClearRows();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_TRUE(list.SelectedItemData().isEmpty());
}

TEST_F(ContentsListTest, NothingIsRefilledWhileShuttingDown) {
    ContentsList list;
    Fill(list, {{"a", "", 3, 1.0, 0}});
    list.SetShuttingDown(true);
    QSignalSpy summary(&list, &ContentsList::SummaryChanged);
    Fill(list, {{"x", "", 1, 1.0, 0}, {"y", "", 1, 1.0, 0}});
    // While shutting down, ShowContents leaves the old single row in place and emits no summary.
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_EQ(summary.count(), 0);
}

TEST_F(ContentsListTest, AHundredThousandEntriesFillAndSortByEveryColumn) {
    constexpr int kCount = 100000;
    auto files = std::make_shared<LEArchive>();
    const char* exts[] = {"txt", "DOC", "png", "", "tar.gz"};
    for (int i = 0; i < kCount; ++i) {
        // 7919 and 100000 share no factor, so k runs over every value from 0 to 99999 exactly
        // once, in a scattered order.
        const int k = (i * 7919) % kCount; // a shuffled order
        const std::string ext = exts[i % 5];
        const std::string name = "file" + std::to_string(k) + (ext.empty() ? "" : "." + ext);
        // Sizes run from 0 to 4999 and dates take 1000 fractional steps of a third of a day, so
        // many rows tie and stability under ties gets exercised.
        files->Add(name, "dir" + std::to_string(k % 97), (k * 31) % 5000,
                   40000.0 + (k % 1000) / 3.0, static_cast<std::int16_t>(k % 64), 405, 0, 0, "");
    }
    engine_.SetFiles(files);
    ContentsList list;
    list.ShowContents(engine_);
    ASSERT_EQ(list.RowCount(), kCount);
    const ContentsModel& model = *list.Model();

    for (int column = 0; column < 6; ++column) {
        list.sort_by(column);
        const bool reverse = list.SortNegative();
        // No row may sort before the one above it.
        for (int r = 1; r < kCount; r += (column == 2 || column == 3) ? 1 : 997) {
            // Rows are in order when no row sorts before the row above it, under the same reverse
            // flag the sort used.
            ASSERT_FALSE(
                ContentsModel::SortsFirst(model.RowAt(r), model.RowAt(r - 1), column, reverse))
                << "column " << column << " row " << r;
        }
    }
    // Every entry is still there exactly once.
    std::vector<bool> seen(kCount, false);
    for (int r = 0; r < kCount; ++r)
        seen[static_cast<std::size_t>(model.RowAt(r).itemData)] = true;
    // Because seen has kCount slots, kCount marked slots means no entry was lost or duplicated by
    // the six sorts.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kCount);
}

TEST_F(ContentsListTest, PropertiesMessageKeepsPathsIntact) {
    // A folder whose name starts with "n" must not become a line break.
    const std::string path = WriteFile("nina/new.tva", std::string(12800, 'x'));
    ::chmod(path.c_str(), 0444);
    const QString message = ContentsList::PropertiesMessage(QString::fromStdString(path), 3);
    const QString folder = QString::fromStdString(Path("nina/"));
    // Each field is separated by a blank CR-LF line, and the folder keeps its trailing separator
    // and its leading "n".
    EXPECT_TRUE(message.startsWith("Path: " + folder + "\r\n\r\nName: new.tva\r\n\r\n"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("\r\n\r\nSize on disk: " + Kilo(12800) +
                                 "\r\n\r\nFiles: 3\r\n\r\nModified: "));
    EXPECT_TRUE(message.contains("\r\n\r\nAttributes: Read Only    ")) << message.toStdString();
    // Each attribute name is followed by four spaces, so the message ends in them.
    EXPECT_TRUE(message.endsWith("    "));
}

TEST_F(ContentsListTest, ByteTextsBeyondThirtyTwoBits) {
    EXPECT_EQ(ContentsModel::ByteText(1536, 1, true),
              QString::fromStdString(manager::IO().FormatByte(1536, 1, true)));
    // 5 * 1024^3 = 5 368 709 120 bytes, more than a 32-bit int holds; divided by 1024 that is 5
    // 242 880 KB.
    const QString big = ContentsModel::ByteText(5LL * 1024 * 1024 * 1024, 1, true);
    const QString sample = QString::fromStdString(manager::IO().FormatByte(1024000000, 1, false));
    // The group and decimal separators are taken from a sample of the library's own formatting, so
    // the expectation holds in any locale; the sample is read as one digit followed by a
    // separator, ending in a separator and two decimals.
    const QString group = sample.mid(1, 1);
    const QString decimal = sample.mid(sample.size() - 3, 1);
    EXPECT_EQ(big, "5" + group + "242" + group + "880" + decimal + "00 KB");
}

TEST_F(ContentsListTest, DropsAreTakenOnlyWhileAnArchiveIsOpen) {
    ContentsList list;
    list.resize(300, 200);
    list.show();
    QSignalSpy dropped(&list, &ContentsList::FilesDropped);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/x.txt"), QUrl("https://example.org/y.txt")});
    QMimeData web;
    web.setUrls({QUrl("https://example.org/y.txt")});
    const auto enter = [&](QMimeData& data) {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &event);
        // The drag counts as taken only when it is accepted with the copy action.
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    };
    const auto drop = [&](QMimeData& data) {
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list.viewport(), &event);
    };

    // No archive: no copy cursor, and a drop does nothing.
    EXPECT_FALSE(enter(files));
    drop(files);
    EXPECT_EQ(dropped.count(), 0);

    list.SetArchiveOpen(true);
    // Only local files can be added, so a drag carrying nothing but a web URL is refused.
    EXPECT_FALSE(enter(web)); // nothing that could be added
    EXPECT_TRUE(enter(files));
    drop(files);
    ASSERT_EQ(dropped.count(), 1);
    // Of the mixed drop, only the local path is passed on in FilesDropped.
    EXPECT_EQ(dropped.at(0).at(0).toStringList(), QStringList({"/tmp/x.txt"}));
    // The list only reports the drop; its rows stay unchanged.
    EXPECT_EQ(list.RowCount(), 0); // the main window adds them
}

} // namespace
