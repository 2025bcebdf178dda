// Versions read from the version resource of Windows program files made by a small
// generator: both image kinds, and every kind of damage the reader must survive.
#include "VersionResource.h"
#include "Sandbox.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

using platform::VersionResource;

namespace {

// A program file with one ".rsrc" section holding type 16 / name 1 / language 0x409 and
// the version block. Offsets of the parts the damage cases change are kept.
struct PeFile {
    // The whole file image, written to disk as is.
    std::string bytes;
    // Offset of the optional header: the PE header sits at 0x40, so this is 0x40 + 24 = 0x58 for
    // both kinds.
    std::size_t optionalAt = 0;
    // Section table right after the optional header: 0x58 + 224 = 0x138, or 0x58 + 240 = 0x148 for
    // the 64-bit kind.
    std::size_t sectionAt = 0;
    std::size_t resourceAt = 0; // file offset of the resource root
    // The data entry holding the version block's address and size, at resourceAt + 0x48.
    std::size_t dataEntryAt = 0;
    // Start of the version block, resourceAt + 0x58 = 0x258.
    std::size_t versionAt = 0;

    // Little-endian writes at an offset that must already lie inside bytes; nothing grows the
    // string.
    void Put16(std::size_t at, std::uint32_t v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        Put16(at, v & 0xFFFF);
        Put16(at + 2, v >> 16);
    }
};

constexpr std::uint32_t kSectionRva = 0x1000;

// Builds a file whose only resource is the version block, with ms and ls in its fixed part. plus
// picks the 64-bit optional header; everything else is laid out the same way.
PeFile MakePe(bool plus, std::uint32_t ms, std::uint32_t ls) {
    PeFile pe;
    const std::size_t optionalSize = plus ? 240 : 224;
    const std::size_t peAt = 0x40;
    pe.optionalAt = peAt + 24;
    pe.sectionAt = pe.optionalAt + optionalSize;
    pe.resourceAt = 0x200;
    pe.dataEntryAt = pe.resourceAt + 0x48;
    pe.versionAt = pe.resourceAt + 0x58;
    const std::size_t versionSize = 92;
    const std::size_t resourceSize = 0x58 + versionSize;
    // Zero-filled and ending right after the version block, 0x200 + 0x58 + 92 = 692 bytes, so
    // every field not set below reads as zero.
    pe.bytes.assign(pe.resourceAt + resourceSize, '\0');

    pe.bytes[0] = 'M';
    pe.bytes[1] = 'Z';
    // Offset 0x3C points at the PE header; the "beyond the end" damage case rewrites it.
    pe.Put32(0x3C, peAt);
    pe.bytes.replace(peAt, 4, std::string("PE\0\0", 4));
    pe.Put16(peAt + 4, plus ? 0x8664 : 0x14C);
    pe.Put16(peAt + 6, 1);
    pe.Put16(peAt + 20, static_cast<std::uint32_t>(optionalSize));
    pe.Put16(pe.optionalAt, plus ? 0x20B : 0x10B);
    // Data directory count. The directories follow it, eight bytes each, and the resource
    // directory is the third (index 2).
    const std::size_t countAt = pe.optionalAt + (plus ? 108 : 92);
    pe.Put32(countAt, 16);
    pe.Put32(countAt + 4 + 2 * 8, kSectionRva);
    pe.Put32(countAt + 4 + 2 * 8 + 4, static_cast<std::uint32_t>(resourceSize));

    // One section whose virtual address 0x1000 maps to file offset 0x200, so a resource address
    // 0x1000 + n lies at file offset 0x200 + n.
    pe.bytes.replace(pe.sectionAt, 5, ".rsrc");
    pe.Put32(pe.sectionAt + 8, static_cast<std::uint32_t>(resourceSize));
    pe.Put32(pe.sectionAt + 12, kSectionRva);
    pe.Put32(pe.sectionAt + 16, static_cast<std::uint32_t>(resourceSize));
    pe.Put32(pe.sectionAt + 20, static_cast<std::uint32_t>(pe.resourceAt));

    const std::size_t r = pe.resourceAt;
    pe.Put16(r + 14, 1); // root: one id entry, type 16
    pe.Put32(r + 16, 16);
    // The high bit marks a subdirectory, and the low bits give its offset from the resource root,
    // here 0x18; the "type is no folder" case clears that bit.
    pe.Put32(r + 20, 0x80000000u | 0x18);
    pe.Put16(r + 0x18 + 14, 1); // names: 1
    pe.Put32(r + 0x18 + 16, 1);
    // Each directory takes 16 header bytes plus one 8-byte entry, so the next one starts 0x18
    // further on: 0x18, then 0x30, then the data entry at 0x48.
    pe.Put32(r + 0x18 + 20, 0x80000000u | 0x30);
    pe.Put16(r + 0x30 + 14, 1); // languages: 0x409, a data entry
    pe.Put32(r + 0x30 + 16, 0x409);
    // No high bit, so this entry points at the data entry and not at another directory.
    pe.Put32(r + 0x30 + 20, 0x48);
    // The block's address: 0x1000 + 0x58 maps through the section to file offset 0x258, which is
    // versionAt.
    pe.Put32(pe.dataEntryAt, kSectionRva + 0x58);
    pe.Put32(pe.dataEntryAt + 4, static_cast<std::uint32_t>(versionSize));

    const std::size_t v = pe.versionAt;
    // Block header: total length 92, then the fixed part's length 52; 40 + 52 = 92, so the fixed
    // part ends exactly where the block does.
    pe.Put16(v, static_cast<std::uint32_t>(versionSize));
    pe.Put16(v + 2, 52);
    const std::string key = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < key.size(); ++i)
        pe.Put16(v + 6 + 2 * i, static_cast<unsigned char>(key[i]));
    // The signature the reader checks; the words after it hold the structure version and the two
    // version words.
    pe.Put32(v + 40, 0xFEEF04BDu);
    pe.Put32(v + 44, 0x00010000u);
    pe.Put32(v + 48, ms);
    pe.Put32(v + 52, ls);
    return pe;
}

class VersionResourceTest : public kvtest::SandboxTest {};

TEST_F(VersionResourceTest, VersionOfBothImageKinds) {
    // Each word gives two parts, high half first: ms 0x00010002 gives 1.2 and ls 0x00030004 gives
    // 3.4; the 64-bit case checks full 16-bit parts such as 65535.
    struct Case {
        bool plus;
        std::uint32_t ms;
        std::uint32_t ls;
        const char* version;
    } cases[] = {
        {false, 0x00010002u, 0x00030004u, "1.2.3.4"},
        {true, 0xFFFF0000u, 0x000AFFFEu, "65535.0.10.65534"},
        {false, 0, 0, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        // The same path is rewritten each round, and WriteFile truncates, so no bytes of an
        // earlier case are left.
        const std::string path = WriteFile("prog.exe", MakePe(c.plus, c.ms, c.ls).bytes);
        EXPECT_EQ(VersionResource::GetFileVersion(path), c.version);
    }
}

TEST_F(VersionResourceTest, DamagedOrForeignFilesHaveNoVersion) {
    using Damage = std::function<void(PeFile&)>;
    // Offsets 0x40 + 6 and 0x40 + 20 below are the section count and optional header size that
    // MakePe writes; 0x41 is the E of the PE signature.
    struct Case {
        const char* what;
        Damage damage;
    } cases[] = {
        {"no MZ", [](PeFile& pe) { pe.bytes[0] = 'Z'; }},
        {"PE header beyond the end", [](PeFile& pe) { pe.Put32(0x3C, 0xFFFFFFF0u); }},
        {"no PE signature", [](PeFile& pe) { pe.bytes[0x41] = 'X'; }},
        {"unknown optional header", [](PeFile& pe) { pe.Put16(pe.optionalAt, 0x107); }},
        {"optional header too long", [](PeFile& pe) { pe.Put16(0x40 + 20, 0xFFFF); }},
        {"too few data directories", [](PeFile& pe) { pe.Put32(pe.optionalAt + 92, 2); }},
        {"sections beyond the end", [](PeFile& pe) { pe.Put16(0x40 + 6, 0xFFFF); }},
        {"section data beyond the end",
         [](PeFile& pe) { pe.Put32(pe.sectionAt + 20, 0x7FFFFFF0u); }},
        {"no version type", [](PeFile& pe) { pe.Put32(pe.resourceAt + 16, 3); }},
        {"type is no folder", [](PeFile& pe) { pe.Put32(pe.resourceAt + 20, 0x18); }},
        {"entry count past the section", [](PeFile& pe) { pe.Put16(pe.resourceAt + 12, 0xFFFF); }},
        {"directory offset wraps", [](PeFile& pe) { pe.Put32(pe.resourceAt + 20, 0xFFFFFFFFu); }},
        {"language is a folder",
         [](PeFile& pe) { pe.Put32(pe.resourceAt + 0x30 + 20, 0x80000000u | 0x30); }},
        {"data outside every section", [](PeFile& pe) { pe.Put32(pe.dataEntryAt, 0x9000); }},
        {"data longer than the section", [](PeFile& pe) { pe.Put32(pe.dataEntryAt + 4, 0x10000); }},
        {"block longer than its resource", [](PeFile& pe) { pe.Put16(pe.versionAt, 200); }},
        {"no fixed part", [](PeFile& pe) { pe.Put16(pe.versionAt + 2, 0); }},
        {"wrong key", [](PeFile& pe) { pe.bytes[pe.versionAt + 6] = 'W'; }},
        {"wrong signature", [](PeFile& pe) { pe.Put32(pe.versionAt + 40, 0xFEEF04BCu); }},
        {"cut inside the block", [](PeFile& pe) { pe.bytes.resize(pe.versionAt + 50); }},
        {"cut inside the headers", [](PeFile& pe) { pe.bytes.resize(0x50); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a valid 32-bit file, changes one field or cuts the file short, and
        // expects empty text rather than a version or a crash.
        PeFile pe = MakePe(false, 0x00010002u, 0x00030004u);
        c.damage(pe);
        const std::string path = WriteFile("bad.exe", pe.bytes);
        EXPECT_EQ(VersionResource::GetFileVersion(path), "") << c.what;
    }
}

TEST_F(VersionResourceTest, OtherPathsHaveNoVersion) {
    ::mkdir(Path("folder").c_str(), 0755);
    // Plain text, an empty file, a missing path, a folder and the empty path all give empty text.
    for (const std::string& path :
         {WriteFile("notes.txt", "just text\n"), WriteFile("empty.dll", ""), Path("missing.exe"),
          Path("folder"), std::string()})
        EXPECT_EQ(VersionResource::GetFileVersion(path), "") << path;
}

} // namespace
