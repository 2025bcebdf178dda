// Opens arbitrary bytes as an archive (plain and as a program file), walks the
// directory and probes format and comment.
#include "FuzzInput.h"
#include "LatchServ.h"

#include <cstddef>
#include <cstdint>

// Each input is tried under both names, so a choice made from the file name is exercised both
// ways.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const char* name : {"input.tva", "input.exe"}) {
        const std::string path = fuzz::WriteInput(name, data, size);
        LatchServ engine;
        engine.SetArchive(path);
        engine.SetWorkFolder(fuzz::Scratch() + "/work");
        // GetFormat and GetComment are called before OpenArchive. The volatile stores keep their
        // results from being discarded.
        volatile std::int32_t format = engine.GetFormat();
        volatile std::size_t commentLength = engine.GetComment().size();
        (void)format;
        (void)commentLength;
        engine.SetPassword("fuzz");
        // The listing and size calls run only when OpenArchive returns 9.
        if (engine.OpenArchive() == 9) {
            std::int64_t sum = 0;
            for (const auto& f : *engine.Files()) {
                sum += f->lngSize + f->intAttributes +
                       static_cast<std::int64_t>(f->strName.size()) +
                       static_cast<std::int64_t>(f->strPath.size());
                (void)engine.Files()->Find(f->strName, f->strPath, f->lngSize);
            }
            volatile std::int64_t keep =
                sum + engine.TotalFilesSize() + engine.Properties().lngSize;
            (void)keep;
            engine.GetComment();
            // The archive is closed before the engine goes out of scope and the next name is
            // written.
            engine.CloseArchive();
        }
    }
    return 0;
}
