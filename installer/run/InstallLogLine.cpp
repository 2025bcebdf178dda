/*
 * Turns one uninstall-file line into a LogLine. Classify and Parse look the line up in LogActions
 * and hand it to the matching action, and the actions build their results from the PathOperand,
 * WordOperand and SplitFields helpers here. A line that no action claims gives an empty LogLine
 * with no kind.
 */
#include "installer/run/InstallLogLine.h"

#include "installer/run/LogActions.h"
#include "platform/PlainText.h"

namespace installer {

namespace {

// Blanks around an operand, and the line end of a file written elsewhere.
constexpr const char* kBlanks = " \t\r\n";

// The text after the first ": " of the line.
std::string AfterColon(const std::string& line) {
    // Only the first ": " counts, so "COPY: a: b" leaves "a: b", and a line without one gives an
    // empty text.
    const std::size_t colon = line.find(": ");
    return colon == std::string::npos ? std::string() : line.substr(colon + 2);
}

} // namespace

std::optional<LogKind> LogLine::Classify(const std::string& line) {
    const LogAction* action = LogActions::Find(line);
    if (action == nullptr)
        return std::nullopt;
    return action->Kind();
}

LogLine LogLine::Parse(const std::string& line) {
    const LogAction* action = LogActions::Find(line);
    return action == nullptr ? LogLine() : action->Read(line);
}

LogLine LogLine::PathOperand(LogKind kind, const std::string& line) {
    LogLine out;
    out.Kind = kind;
    std::string path;
    for (char c : AfterColon(line))
        if (c != '"')
            path += c;
    out.Operand = platform::PlainText::Trim(path, kBlanks);
    return out;
}

LogLine LogLine::WordOperand(LogKind kind, const std::string& line) {
    LogLine out;
    out.Kind = kind;
    std::string rest = AfterColon(line);
    // Example: "ICON: g^t^c^: x" leaves the rest "g^t^c^: x", which is cut at its own ": " to
    // "g^t^c^".
    const std::size_t next = rest.find(": ");
    if (next != std::string::npos)
        rest.resize(next);
    out.Operand = platform::PlainText::Trim(rest, kBlanks);
    return out;
}

std::vector<std::string> LogLine::SplitFields(const std::string& operand) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        // Each "^" ends a field, and the text after the last one is one more field: "a^b^" gives
        // "a", "b" and an empty field, and an operand with no "^" gives a single field.
        const std::size_t at = operand.find('^', start);
        if (at == std::string::npos) {
            out.push_back(operand.substr(start));
            return out;
        }
        out.push_back(operand.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace installer
