#pragma once
// Copying a byte range from one open file to another as it is: through copy_file_range
// where the kernel can (the data then never passes through this process), else by reads
// and writes of one block at a time. The installer's file copy and the archive's plain
// copies both go through here.
#include <cstddef>
#include <cstdint>

namespace platform {

class PlainCopy {
public:
    enum class Outcome { Done, ShortSource, Failed };

    static constexpr std::size_t kDefaultBlock = 1024 * 1024;
    static constexpr std::size_t kBlockLimit = 4u << 20;

    // Copies length bytes of in, from offset from, to out at offset to. ShortSource: the
    // source ended first; what it had is copied. block: the size of one read where the
    // kernel cannot copy (1 to kBlockLimit). done (may be null) receives the bytes copied.
    static Outcome Copy(int in, std::int64_t from, int out, std::int64_t to, std::int64_t length,
                        std::size_t block = kDefaultBlock, std::int64_t* done = nullptr);
};

} // namespace platform
