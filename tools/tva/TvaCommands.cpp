/*
 * Turns the parsed command line into calls on one LatchServ engine and maps the engine's result
 * bits to tva's exit statuses. The constructor points the engine at the archive, which is the
 * first operand, and at a work folder taken from TMPDIR or /tmp. List, Delete, Test and comment
 * --set go through OpenArchive, which runs CheckArchive, obtains the password and only then opens
 * the archive. Create instead refuses any existing path and asks for the password with
 * confirmation. Each failure is written through the console before a status is returned, so the
 * progress line is cleared first.
 */
#include "TvaCommands.h"

#include "TvaFormat.h"
#include "TvaPassword.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// True when any bit of the mask is set, since engine results are bit sets that can carry several
// flags at once.
bool Has(std::int32_t result, std::int32_t bit) {
    return (result & bit) != 0;
}

// An unset or empty TMPDIR both fall back to /tmp.
std::string WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return (tmp && *tmp) ? tmp : "/tmp";
}

} // namespace

// archive_ is empty when there are no operands. console_ is declared after engine_, so it is built
// once the engine exists and registers itself as the engine's listener.
TvaCommands::TvaCommands(const TvaArguments& args)
    : args_(args), archive_(args.operands.empty() ? std::string() : args.operands.front()),
      console_(engine_) {
    engine_.SetWorkFolder(WorkFolder());
    engine_.SetArchive(archive_);
}

// A command name not matched below gives ExitUsage.
int TvaCommands::Run() {
    const std::string& c = args_.command;
    if (c == "create") {
        return Create();
    }
    if (c == "list") {
        return List();
    }
    if (c == "add") {
        return Add();
    }
    if (c == "extract") {
        return Extract();
    }
    if (c == "delete") {
        return Delete();
    }
    if (c == "comment") {
        return Comment();
    }
    if (c == "test") {
        return Test();
    }
    return tva::ExitUsage;
}

// Clears the progress line first so that "Cancelled." starts on a line of its own; a cancel ends
// with ExitFailure.
int TvaCommands::Cancelled() {
    console_.ClearProgress();
    std::fputs("Cancelled.\n", stderr);
    return tva::ExitFailure;
}

// Returns true with the password filled in. Otherwise status is set: a cancel goes through
// Cancelled, and every other outcome prints the error text and gives ExitFailure.
bool TvaCommands::GetPassword(bool confirm, std::string& password, int& status) {
    std::string error;
    const TvaPassword::Outcome got =
        TvaPassword::Obtain(args_.passwordFile, confirm, password, error);
    if (got == TvaPassword::Outcome::Got) {
        return true;
    }
    if (got == TvaPassword::Outcome::Cancelled) {
        status = Cancelled();
        return false;
    }
    console_.Fail(error);
    status = tva::ExitFailure;
    return false;
}

// stat follows symbolic links, so a link to a regular file passes, while a folder or device gives
// ExitNotArchive rather than ExitFailure.
int TvaCommands::CheckArchive() {
    struct stat st {};
    if (stat(archive_.c_str(), &st) != 0) {
        console_.Fail("cannot find the archive '" + archive_ + "'");
        return tva::ExitFailure;
    }
    if (!S_ISREG(st.st_mode)) {
        console_.Fail("'" + archive_ + "' is not an archive");
        return tva::ExitNotArchive;
    }
    // The format is checked without a password, so a file that is not an archive is rejected
    // before any prompt.
    if (Has(engine_.GetFormat(), latch::Failure)) {
        console_.Fail("'" + archive_ + "' is not an archive");
        return tva::ExitNotArchive;
    }
    return tva::ExitOk;
}

int TvaCommands::OpenArchive() {
    int status = CheckArchive();
    if (status != tva::ExitOk) {
        return status;
    }
    std::string password;
    if (!GetPassword(false, password, status)) {
        return status;
    }
    engine_.SetPassword(password);
    const std::int32_t result = engine_.OpenArchive();
    // Success is tested first and wins over any other bit. BadPassword is then tested before
    // NotAnArchive.
    if (Has(result, latch::Success)) {
        return tva::ExitOk;
    }
    if (Has(result, latch::BadPassword)) {
        console_.Fail("wrong password for '" + archive_ + "'");
        return tva::ExitWrongPassword;
    }
    if (Has(result, latch::NotAnArchive)) {
        console_.Fail("'" + archive_ + "' is not an archive");
        return tva::ExitNotArchive;
    }
    console_.Fail("cannot open the archive '" + archive_ + "'");
    return tva::ExitFailure;
}

int TvaCommands::Create() {
    struct stat st {};
    // lstat succeeds on a symbolic link even when its target is missing, so a dangling link is
    // refused as well.
    if (lstat(archive_.c_str(), &st) == 0) {
        // Creating replaces the file; never do that to something that is already there.
        console_.Fail("'" + archive_ + "' already exists");
        return tva::ExitFailure;
    }
    const std::string comment = args_.comment.value_or("");
    // Columns counts UTF-8 characters rather than bytes, so 128 two-byte letters (256 bytes) still
    // pass.
    if (TvaFormat::Columns(comment) > 128) {
        console_.Fail("the comment has more than 128 characters");
        return tva::ExitFailure;
    }
    int status = tva::ExitOk;
    std::string password;
    // The comment is checked before this, so a comment that is too long fails without asking for a
    // password.
    if (!GetPassword(true, password, status)) {
        return status;
    }
    engine_.SetPassword(password);
    engine_.SetComment(comment);
    if (args_.chunkSize) {
        engine_.SetChunkSize(*args_.chunkSize);
    }
    const std::int32_t result = engine_.CreateArchive();
    if (Has(result, latch::Success)) {
        return tva::ExitOk;
    }
    // From CreateArchive, the BadPassword bit is reported as the password's length limit.
    if (Has(result, latch::BadPassword)) {
        console_.Fail("the password has more than 256 characters");
    } else {
        console_.Fail("cannot create the archive '" + archive_ + "'");
    }
    return tva::ExitFailure;
}

// The table needs every column width before its first row, so it walks the entries twice: once for
// widths and the total, once to write. The TSV form needs no widths and takes a single pass.
int TvaCommands::List() {
    const int status = OpenArchive();
    if (status != tva::ExitOk) {
        return status;
    }
    // Entries are read from the directory's rows one at a time and written out in
    // blocks, so a listing of millions needs no more memory than the directory itself.
    const auto files = engine_.Files();
    const std::size_t count = files->Count();
    std::string out;
    // Writes the buffer once it reaches 1 MiB (1048576 bytes) or when last is true, which bounds
    // the memory used by the text.
    const auto flushSometimes = [&out](bool last) {
        if (last || out.size() >= (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    };
    if (args_.tsv) {
        // Entries are numbered from 1 to count.
        for (std::size_t i = 1; i <= count; ++i) {
            const LEArchive::Entry f = files->At(i);
            // Names go through Printable, so a tab or newline in a stored name cannot split a
            // field or a line.
            out += TvaFormat::Printable(f.strPath) + '\t' + TvaFormat::Printable(f.strName) + '\t' +
                   std::to_string(f.lngSize) + '\t' + std::to_string(f.intAttributes) + '\t' +
                   TvaFormat::Date(f.datLastModify, 'T') + '\n';
            flushSometimes(false);
        }
        flushSometimes(true);
        return ListStatus();
    }
    const std::vector<std::string> header = {"Name", "Path", "Size", "Modified", "Attributes"};
    // Only the Size column is aligned right.
    const std::vector<bool> right = {false, false, true, false, false};
    // Widths start at the titles' widths, so no column is narrower than its header.
    std::vector<std::size_t> widths;
    for (const std::string& title : header) {
        widths.push_back(TvaFormat::Columns(title));
    }
    const auto cellsOf = [](const LEArchive::Entry& f) {
        return std::vector<std::string>{
            TvaFormat::Printable(f.strName), TvaFormat::Printable(f.strPath),
            TvaFormat::GroupDigits(f.lngSize), TvaFormat::Date(f.datLastModify, ' '),
            TvaFormat::AttributeLetters(f.intAttributes)};
    };
    std::int64_t total = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        const LEArchive::Entry f = files->At(i);
        const std::vector<std::string> cells = cellsOf(f);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            widths[c] = std::max(widths[c], TvaFormat::Columns(cells[c]));
        }
        total += f.lngSize;
    }
    // The header is added only after the first pass has found all the widths.
    out += TvaFormat::Row(header, widths, right);
    for (std::size_t i = 1; i <= count; ++i) {
        out += TvaFormat::Row(cellsOf(files->At(i)), widths, right);
        flushSometimes(false);
    }
    out += "Total: " + std::to_string(count) + " file(s), " + TvaFormat::GroupDigits(total) +
           " bytes\n";
    flushSometimes(true);
    return ListStatus();
}

int TvaCommands::ListStatus() {
    // The engine said what is damaged when it opened the archive; the listing shows what
    // is intact, and the status tells a script that something is not.
    return engine_.Damage() ? tva::ExitFailure : tva::ExitOk;
}

// Reading the comment needs no password, only CheckArchive. Setting it checks the length first,
// then opens the archive with the password.
int TvaCommands::Comment() {
    if (!args_.setComment) {
        const int status = CheckArchive();
        if (status != tva::ExitOk) {
            return status;
        }
        const std::string comment = engine_.GetComment() + "\n";
        std::fwrite(comment.data(), 1, comment.size(), stdout);
        return tva::ExitOk;
    }
    if (TvaFormat::Columns(*args_.setComment) > 128) {
        console_.Fail("the comment has more than 128 characters");
        return tva::ExitFailure;
    }
    const int status = OpenArchive();
    if (status != tva::ExitOk) {
        return status;
    }
    if (!engine_.ChangeComment(*args_.setComment)) {
        console_.Fail("cannot change the comment of '" + archive_ + "'");
        return tva::ExitFailure;
    }
    return tva::ExitOk;
}
