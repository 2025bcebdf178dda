#pragma once
// The tva tests' fixture: the built binary run on archives in the sandbox, detached from
// any terminal, with the password given by file.
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tvatest {

using kvtest::ShellQuote;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class TvaFixture : public kvtest::SandboxTest {
protected:
    void SetUp() override {
        kvtest::SandboxTest::SetUp();
        passwordFile_ = WriteFile("pw.txt", "s3cret pass\n");
        archive_ = Path("box.tva");
    }

    // Runs tva with the given (already quoted) arguments, detached from any terminal
    // so that a missing password can never wait for a prompt.
    Outcome Tva(const std::string& args, const std::string& env = "") {
        const std::string errFile = Path("stderr.txt");
        const std::string line = env + (env.empty() ? "" : " ") + "setsid -w " +
                                 ShellQuote(KV_TVA_PATH) + " " + args + " </dev/null 2>" +
                                 ShellQuote(errFile);
        const kvtest::CommandResult r = kvtest::RunCommand(line);
        return {r.status, r.out, ReadFile(errFile)};
    }
    // The same with the password given by file.
    Outcome TvaPw(const std::string& command, const std::string& rest) {
        return Tva(command + " --password-file " + ShellQuote(passwordFile_) + " " + rest);
    }
    void Create(const std::string& extra = "") {
        const Outcome r = TvaPw("create", extra + " " + ShellQuote(archive_));
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<std::vector<std::string>> Tsv() {
        const Outcome r = TvaPw("list", "--tsv " + ShellQuote(archive_));
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> cells;
            std::size_t start = 0;
            for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;) {
                cells.push_back(line.substr(start, tab - start));
                start = tab + 1;
            }
            cells.push_back(line.substr(start));
            rows.push_back(cells);
        }
        return rows;
    }
    std::set<std::string> Entries() {
        std::set<std::string> names;
        for (const auto& row : Tsv()) {
            if (row.size() >= 2) {
                names.insert(row[0].empty() ? row[1] : row[0] + "\\" + row[1]);
            }
        }
        return names;
    }
    static std::string Bytes(std::size_t n, unsigned seed) {
        std::string s(n, '\0');
        std::uint32_t x = seed * 2654435761u + 1;
        for (char& c : s) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        return s;
    }

    std::string passwordFile_;
    std::string archive_;
};

} // namespace tvatest
