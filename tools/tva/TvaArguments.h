#pragma once
// The command line of tva: a command, its options (anywhere before "--") and operands.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TvaArguments {
    std::string command;
    std::vector<std::string> operands;
    std::optional<std::string> passwordFile;
    std::optional<std::string> comment;    // create --comment
    std::optional<std::int32_t> chunkSize; // create --chunk-size
    std::optional<std::string> output;     // extract -o
    std::optional<std::string> setComment; // comment --set
    bool tsv = false;
    bool replace = false;
    bool recursive = false;
    bool overwrite = false;
    bool help = false;

    // Fills the fields; false with a reason in error for a usage mistake.
    bool Parse(const std::vector<std::string>& args, std::string& error);

    static const char* UsageText();
};
