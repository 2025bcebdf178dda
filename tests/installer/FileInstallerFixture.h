#pragma once
// A run state with a setup script, an open install log and scripted answers, for the
// file installation tests. Loose files lie beside the script in "setup/".
#include "Sandbox.h"
#include "installer/log/ActionContext.h"
#include "installer/log/InstallLog.h"
#include "installer/run/CabinetSource.h"
#include "installer/run/FileInstaller.h"
#include "tests/installer/support/ScriptedUi.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

class FileInstallerFixture : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        state.ScriptPath = WriteFile("setup/setup.ini", "[Gantry]\r\nName=Demo\r\n");
        state.WizardTitle = "Demo Setup Wizard";
        ::mkdir(Path("app").c_str(), 0755);
        state.AppDir = Path("app") + "/";
        state.LogPath = Path("app/install1.exu");
        log.OpenLog(true, false);
    }

    // A loose file beside the script and its record in the selection.
    installer::FileClass* AddFile(const std::string& name, const std::string& content,
                                  const std::string& path, const std::string& props = "",
                                  std::int16_t level = 2, const std::string& destName = "") {
        WriteFile("setup/" + name, content);
        return state.SelectedFiles.Add(name, path, "", level, "", props, destName);
    }

    // The action lines of the log (closing it first).
    std::vector<std::string> ActionLines() {
        log.OpenLog(false, false);
        std::vector<std::string> lines;
        const std::string text = ReadFile(state.LogPath);
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find("\r\n", from);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(from, end - from);
            for (const char* prefix :
                 {"COPY: ", "MAKEDIR: ", "SHARE: ", "REGISTER: ", "FONT: ", "ERROR: "})
                if (line.rfind(prefix, 0) == 0)
                    lines.push_back(line);
            from = end + 2;
        }
        return lines;
    }

    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    installer::RunState state;
    installer::InstallLog log{state};
    ScriptedUi ui{&state};
    installer::WizardFields fields;
    installer::RunMarks marks;
    installer::ActionContext context{state, log, ui, fields, marks};
    installer::CabinetSource sources{context};
    installer::FileInstaller installer{context, sources};
};

} // namespace kvtest
