#pragma once
// The install log: the uninstall file written line by line as the installation changes
// the machine, the report shown on the summary page, and reading the file back for the
// undo walk. Texts handed to WriteLog and add_report are macro-expanded here.
#include "installer/log/InstallLogKind.h"
#include "installer/script/RunState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace installer {

class InstallLog {
public:
    explicit InstallLog(RunState& state) : state_(state) {}

    // The expanded texts of the header that come from macros.
    struct HeaderTexts {
        std::string AppName;  // "$appname$"
        std::string Version;  // "$version$"
        std::string Wizard;   // "$wiz$"
        std::string DateText; // DateText() unless a caller fixes it
    };

    enum class ReadResult { Read, Missing, Damaged };

    // Writes one line when the log is open; does nothing otherwise. A line that cannot be
    // written (a full disk) marks the log as failed, and the run fails for it.
    void WriteLog(const std::string& text, std::int16_t kind);
    void WriteLog(const std::string& text, LogKind kind) {
        WriteLog(text, static_cast<std::int16_t>(kind));
    }
    // Heading, text, empty line; dropped once the report has reached its limit.
    void add_report(const std::string& text, std::int16_t kind);
    void add_report(const std::string& text, LogKind kind) {
        add_report(text, static_cast<std::int16_t>(kind));
    }
    const std::string& Report() const { return report_; }
    void ClearReport() { report_.clear(); }

    void OpenLog(bool open, bool deleteAfter);
    bool IsOpen() const { return state_.LogFile.is_open(); }
    // Since the log was last opened: a line, or the close, could not be written.
    bool WriteFailed() const { return writeFailed_; }
    // Every line handed to the file since the log was last opened, written or not: what
    // a rollback undoes when the file lacks some of them.
    const std::vector<std::string>& WrittenLines() const { return written_; }

    // Header lines 1 to 13 of a new uninstall file.
    void WriteHeader(const HeaderTexts& texts);

    // prefix + n + extension, n from 1, that no file in folder has; the temporary folder
    // stands in for a folder that does not exist. "" when no name can be found.
    std::string unique_name(const std::string& prefix, const std::string& extension,
                            const std::string& folder) const;

    // Every line of an uninstall file, plain text whether or not it was written
    // enciphered; the file itself is never changed. Damaged: enciphered but not with the
    // installer's key, or unreadable (lines stays empty).
    ReadResult ReadLines(const std::string& path, std::vector<std::string>& lines);

    static std::string DateText();
    static constexpr std::size_t kReportLimit = 32700;

private:
    void PutLine(const std::string& line);
    bool EncryptWanted() const;

    RunState& state_;
    std::string report_;
    bool writeFailed_ = false;
    std::vector<std::string> written_;
};

} // namespace installer
