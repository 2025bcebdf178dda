#pragma once
// Shared set-up of the window tests: a sandbox, a scripted prompt, clean run-time
// flags, sample archives made with the engine, and the three ways to run a command.
#include "AppSettings.h"
#include "ArchiveAssociation.h"
#include "ArchivePaths.h"
#include "ContentsList.h"
#include "LatchServ.h"
#include "Sandbox.h"
#include "ScriptedPrompt.h"
#include "frmMain.h"
#include "frmsplash.h"
#include "mdlMain.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <vector>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << QString(text).replace("\r", "\\r").replace("\n", "\\n").toStdString() << '"';
}

namespace kvtest {

// How a command is given: its menu item, its toolbar button or its key.
enum class Via { Menu, Toolbar, Shortcut };

inline const char* ViaName(Via via) {
    return via == Via::Menu ? "menu" : via == Via::Toolbar ? "toolbar" : "shortcut";
}

inline std::string ViaTestName(const ::testing::TestParamInfo<Via>& param) {
    return ViaName(param.param);
}

class WindowTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        manager::ResetFlags();
        // No splash in command tests: the start-up tests look at it on their own.
        manager::SaveAppSetting("Options", "DisplaySplash", "0");
        manager::SaveAppSetting("Options", "Accosiate", "1");
    }
    void TearDown() override {
        if (window_) {
            window_->close();
            QCoreApplication::processEvents();
            window_.reset();
        }
        manager::UnloadSplash();
        manager::ResetFlags();
        QCoreApplication::processEvents();
        SandboxTest::TearDown();
    }

    // The main window as the program makes it, shown and active.
    manager::frmMain& Window(const QString& commandLine = {}) {
        window_ = std::make_unique<manager::frmMain>();
        manager::SetMainWindow(window_.get());
        window_->LoadForm(commandLine);
        window_->activateWindow();
        QCoreApplication::processEvents();
        return *window_;
    }
    void DropWindow() {
        window_.reset();
        manager::ResetFlags();
    }

    // An archive with the given files (stored under the folder name of each file).
    std::string MakeArchive(const std::string& name, const std::string& password,
                            const std::vector<std::pair<std::string, std::string>>& files = {}) {
        const std::string path = Path(name);
        LatchServ engine;
        engine.SetArchive(path);
        engine.SetPassword(password);
        engine.SetComment("test comment");
        EXPECT_TRUE(engine.CreateArchive() & latch::Success);
        EXPECT_TRUE(engine.OpenArchive() & latch::Success);
        for (const auto& [relative, bytes] : files) {
            const std::string file = WriteFile("src/" + relative, bytes);
            EXPECT_TRUE(engine.AddFile(file, ArchivePaths::ArchivePathOf(file, ""), false) &
                        latch::Success);
        }
        engine.CloseArchive();
        return path;
    }

    // Entries of an archive as "path\name=size".
    static std::vector<std::string> Entries(const std::string& archive,
                                            const std::string& password) {
        LatchServ engine;
        engine.SetArchive(archive);
        engine.SetPassword(password);
        std::vector<std::string> out;
        if (!(engine.OpenArchive() & latch::Success))
            return {"<cannot open>"};
        for (const auto& entry : *engine.Files())
            out.push_back(ArchivePaths::JoinEntry(entry->strPath, entry->strName) + "=" +
                          std::to_string(entry->lngSize));
        engine.CloseArchive();
        return out;
    }

    // Opens an archive through the Open command with the password given.
    void OpenThrough(const std::string& archive, const std::string& password) {
        prompt_.Files({QString::fromStdString(archive)}).Text(QString::fromStdString(password));
        window_->Action("mOpen")->trigger();
    }

    void Give(Via via, const char* action, int button, QKeyCombination key) {
        switch (via) {
        case Via::Menu:
            window_->Action(action)->trigger();
            break;
        case Via::Toolbar:
            window_->ToolButton(button)->click();
            break;
        case Via::Shortcut:
            Activate();
            QTest::keyClick(window_.get(), key.key(), key.keyboardModifiers());
            break;
        }
    }

    // Keys go to the active window, as when a person types.
    void Activate() {
        window_->activateWindow();
        QCoreApplication::processEvents();
    }

    std::string Title() const { return manager::ProductTitle().toStdString(); }

    ScriptedPrompt prompt_;
    std::unique_ptr<manager::frmMain> window_;
};

} // namespace kvtest
