// Opens arbitrary bytes as an archive and extracts every entry into a scratch folder,
// directly and below its stored path, then removes the first entry (the rebuild path)
// and refreshes the directory.
#include "ArchivePaths.h"
#include "FuzzInput.h"
#include "LatchServ.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string out = fuzz::Scratch() + "/out";
    ::mkdir(out.c_str(), 0700);
    for (const char* name : {"input.tva", "input.exe"}) {
        const std::string path = fuzz::WriteInput(name, data, size);
        LatchServ engine;
        engine.SetArchive(path);
        engine.SetPassword("fuzz");
        engine.SetWorkFolder(fuzz::Scratch() + "/work");
        if (engine.OpenArchive() != 9) {
            continue;
        }
        const auto files = engine.Files();
        int index = 0;
        for (const auto& f : *files) {
            engine.ExtractFile(*f, out + "/entry" + std::to_string(index++));
            if (index >= 64) {
                break;
            }
        }
        fuzz::Empty(out);
        // And as the front ends do: under the stored path, folders made below out.
        index = 0;
        for (const auto& f : *files) {
            const std::string& name = f->strStoredName.empty() ? f->strName : f->strStoredName;
            const ExtractTarget target = ArchivePaths::SafeExtractTarget(out, f->strPath, name);
            if (target.ok) {
                engine.ExtractFileBelow(*f, out, target.relative);
            }
            if (++index >= 64) {
                break;
            }
        }
        fuzz::Empty(out);
        if (files->Count() > 0) {
            engine.RemoveFile(*files->Item(1), false);
            engine.RefreshArchive();
        }
        engine.CloseArchive();
    }
    return 0;
}
