#include "installer/run/InstallLogLine.h"

#include <array>
#include <utility>

namespace installer {

namespace {

// Order matters: "REMOVEDIR: " before "REMOVE: ", and "COPY: " wins wherever it stands.
const std::array<std::pair<const char*, LogKind>, 15> kMarkers{{
    {"COPY: ", LogKind::Copy},
    {"DELETE: ", LogKind::Delete},
    {"ERROR: ", LogKind::Error},
    {"MAKEDIR: ", LogKind::MakeDir},
    {"// ", LogKind::Comment},
    {"PROCESS: ", LogKind::Process},
    {"REGISTER: ", LogKind::Register},
    {"REGENTRY: ", LogKind::RegEntry},
    {"RENAME: ", LogKind::Rename},
    {"REMOVEDIR: ", LogKind::RemoveDir},
    {"REMOVE: ", LogKind::Remove},
    {"SHARE: ", LogKind::Share},
    {"REPORT: ", LogKind::Key},
    {"ICON: ", LogKind::Icon},
    {"FONT: ", LogKind::Font},
}};

std::string Trim(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

bool IsPathKind(LogKind kind) {
    switch (kind) {
    case LogKind::Copy:
    case LogKind::MakeDir:
    case LogKind::Share:
    case LogKind::Register:
    case LogKind::Font:
    case LogKind::Delete:
    case LogKind::Remove:
    case LogKind::RemoveDir:
        return true;
    default:
        return false;
    }
}

std::vector<std::string> Split(const std::string& text, char delimiter) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool StartsWith(const std::string& text, const char* head) {
    return text.rfind(head, 0) == 0;
}

} // namespace

std::optional<LogKind> LogLine::Classify(const std::string& line) {
    if (Trim(line).empty())
        return std::nullopt;
    for (const auto& [marker, kind] : kMarkers)
        if (line.find(marker) != std::string::npos)
            return kind;
    return std::nullopt;
}

LogLine LogLine::Parse(const std::string& line) {
    LogLine out;
    out.Kind = Classify(line);
    if (!out.Kind)
        return out;
    const LogKind kind = *out.Kind;
    if (kind == LogKind::Comment) {
        out.Operand = Trim(line.substr(line.find("// ") + 3));
        return out;
    }
    const std::size_t colon = line.find(": ");
    std::string rest = colon == std::string::npos ? std::string() : line.substr(colon + 2);
    if (IsPathKind(kind)) {
        // Host file names may hold ": ", so a path runs to the end of the line; cutting
        // it at the next ": " would name another file for deletion.
        std::string path;
        for (char c : rest)
            if (c != '"')
                path += c;
        out.Operand = Trim(path);
        return out;
    }
    const std::size_t next = rest.find(": ");
    if (next != std::string::npos)
        rest.resize(next);
    out.Operand = Trim(rest);
    if (kind == LogKind::Icon) {
        out.Fields = Split(out.Operand, '^');
        out.Fields.resize(5);
    } else if (kind == LogKind::RegEntry) {
        if (StartsWith(out.Operand, "KEY=")) {
            out.Reg = RegForm::Key;
            out.Fields = Split(out.Operand.substr(4), '^');
        } else if (StartsWith(out.Operand, "VALUE=")) {
            out.Reg = RegForm::Value;
            out.Fields = Split(out.Operand.substr(6), '^');
        } else if (StartsWith(out.Operand, "TYPE=")) {
            out.Reg = RegForm::Type;
            const std::string body = out.Operand.substr(5);
            const std::size_t comma = body.find(',');
            out.Fields = {body.substr(0, comma),
                          comma == std::string::npos ? std::string() : body.substr(comma + 1)};
            return out;
        }
        if (out.Reg != RegForm::None)
            out.Fields.resize(3);
    }
    return out;
}

} // namespace installer
