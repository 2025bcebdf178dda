#pragma once
// A private scratch folder for one fuzzer process and a file written from the input.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The process's scratch folder (made once under TMPDIR or /tmp).
const std::string& Scratch();
// Writes the input to Scratch()/name and returns the path.
std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);
// Removes everything below folder (not folder itself).
void Empty(const std::string& folder);

} // namespace fuzz
