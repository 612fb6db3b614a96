// The Windows program as a file: a window program (no console of its own)
// that needs no DLL beside it, with its icon, version information and the
// manifest that makes Windows leave its pixels alone and theme its boxes.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the built program from three sides: its raw bytes, its resources and its version
// information. The first test loads the whole file into memory, walks its PE headers to the import
// table and compares the names found there with a fixed list. The fixture maps the file as data
// for each resource test and releases it afterwards. The version test asks the system's version
// functions, which fill one buffer that the results then point into.
std::vector<char> file_bytes(const char* path)
{
    // Without binary mode, Windows would turn CR LF into LF and stop at a Ctrl+Z byte, which would
    // shift the offsets read later.
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Copies the value out, so the offset needs no alignment. A value that would run past the end
// comes back all zero, and the import loop relies on that to stop.
template <typename T> T read_at(const std::vector<char>& bytes, std::size_t offset)
{
    T value {};
    if (offset + sizeof value <= bytes.size()) {
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    }
    return value;
}

// The program's headers and the names of the DLLs it imports, read from the file.
struct ProgramImage {
    IMAGE_NT_HEADERS64 headers {};
    std::vector<std::string> imported;
};

ProgramImage read_program(const std::vector<char>& bytes)
{
    ProgramImage image;
    const auto dos = read_at<IMAGE_DOS_HEADER>(bytes, 0);
    image.headers = read_at<IMAGE_NT_HEADERS64>(bytes, static_cast<std::size_t>(dos.e_lfanew));
    // The section table follows the optional header, whose size the file states itself. With
    // e_lfanew 128 and an optional header of 240 bytes, it starts at 128 + 24 + 240 = 392.
    const std::size_t sections_at = static_cast<std::size_t>(dos.e_lfanew)
        + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + image.headers.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections;
    for (int i = 0; i < image.headers.FileHeader.NumberOfSections; ++i) {
        sections.push_back(read_at<IMAGE_SECTION_HEADER>(bytes, sections_at + i * sizeof(IMAGE_SECTION_HEADER)));
    }
    // Turns an address in the loaded image into a file position. For a section at address 0x2000
    // with its data at 0x600, 0x2010 becomes 0x610. An address outside all sections gives the
    // file's size, where read_at yields zeros.
    const auto file_offset = [&](DWORD address) -> std::size_t {
        for (const auto& section : sections) {
            if (address >= section.VirtualAddress && address < section.VirtualAddress + section.SizeOfRawData) {
                return address - section.VirtualAddress + section.PointerToRawData;
            }
        }
        return bytes.size();
    };
    const DWORD imports = image.headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    // The table carries no count here: a descriptor with a zero name ends it, as does running off
    // the file.
    for (std::size_t at = file_offset(imports);; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto descriptor = read_at<IMAGE_IMPORT_DESCRIPTOR>(bytes, at);
        if (descriptor.Name == 0) {
            break;
        }
        const std::size_t name = file_offset(descriptor.Name);
        if (name >= bytes.size()) {
            break;
        }
        // The name is copied up to its terminating zero.
        image.imported.emplace_back(bytes.data() + name);
    }
    return image;
}

TEST(ProgramFile, IsAWindowProgramThatNeedsOnlyTheSystemsOwnDlls)
{
    const std::vector<char> bytes = file_bytes(CALIBRO_WINDOWS_PROGRAM);
    ASSERT_FALSE(bytes.empty()) << CALIBRO_WINDOWS_PROGRAM;
    const ProgramImage image = read_program(bytes);
    EXPECT_EQ(image.headers.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(image.headers.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(image.headers.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // Every Windows 10 has these; the C++ runtime, libgcc, winpthreads and
    // freeglut are linked in, so none of their DLLs may appear.
    const std::set<std::string> system_dlls = { "ADVAPI32.dll", "GDI32.dll", "GLU32.dll", "KERNEL32.dll", "msvcrt.dll",
        "OPENGL32.dll", "USER32.dll", "WINMM.dll", "WINSPOOL.DRV", "COMCTL32.dll", "SHELL32.dll", "ole32.dll" };
    // With no names the loop below would pass without checking anything.
    ASSERT_FALSE(image.imported.empty());
    for (const std::string& dll : image.imported) {
        // The match is exact, case included: "kernel32.dll" would fail.
        EXPECT_TRUE(system_dlls.contains(dll)) << dll << " is not a DLL that Windows itself has";
    }
}

class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded as data, the program's code does not run and its imports are not resolved.
        module = LoadLibraryExA(
            CALIBRO_WINDOWS_PROGRAM, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << CALIBRO_WINDOWS_PROGRAM;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there is no module to free.
        if (module != nullptr) {
            FreeLibrary(module);
        }
    }

    // Returns a copy that outlives the module, with its full size, so zero bytes inside are kept.
    // A missing resource gives an empty string.
    std::string resource(LPCSTR type, int id) const
    {
        const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
        if (found == nullptr) {
            return {};
        }
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        return data == nullptr ? std::string() : std::string(data, SizeofResource(module, found));
    }

    HMODULE module = nullptr;
};

TEST_F(ProgramResources, CarryTheIconAndTheManifest)
{
    const std::string icon_group = resource(MAKEINTRESOURCEA(14), 1); // RT_GROUP_ICON
    // The group starts with three 16-bit fields; the last, at offset 4, counts the images.
    ASSERT_GE(icon_group.size(), 6U);
    const auto images = read_at<std::uint16_t>(std::vector<char>(icon_group.begin(), icon_group.end()), 4);
    EXPECT_EQ(images, 6) << "the icon's six sizes, 16 to 256 pixels";

    const std::string manifest = resource(MAKEINTRESOURCEA(24), 1); // RT_MANIFEST
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("asInvoker"), std::string::npos) << manifest;
}

TEST(ProgramVersion, IsTheProjectsVersion)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(CALIBRO_WINDOWS_PROGRAM, &ignored);
    ASSERT_GT(size, 0U);
    std::vector<char> information(size);
    ASSERT_NE(GetFileVersionInfoA(CALIBRO_WINDOWS_PROGRAM, 0, size, information.data()), 0);
    const struct {
        const char* name;
        const char* expected;
    } fields[] = {
        { "ProductVersion", CALIBRO_EXPECTED_VERSION },
        { "FileVersion", CALIBRO_EXPECTED_VERSION },
        { "ProductName", "Calibro" },
        { "OriginalFilename", "calibro.exe" },
    };
    for (const auto& field : fields) {
        const std::string path = std::string("\\StringFileInfo\\041004B0\\") + field.name;
        // Points into the information buffer, so it is not freed and needs the buffer alive.
        char* value = nullptr;
        UINT length = 0;
        ASSERT_NE(VerQueryValueA(information.data(), path.c_str(), reinterpret_cast<void**>(&value), &length), 0)
            << field.name;
        EXPECT_STREQ(value, field.expected) << field.name;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block holds the fixed, binary part of the version information, apart from the
    // strings.
    ASSERT_NE(VerQueryValueA(information.data(), "\\", reinterpret_cast<void**>(&fixed), &length), 0);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

} // namespace
