// dotreel.exe run as a Windows program: through CreateProcessW in a scratch
// folder, with the arguments a Windows shell passes (UTF-16).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "HexText.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Binary mode, so Windows text-mode translation cannot change the bytes being compared.
Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode keeps \r\n and the 1AH byte exactly as the tests write them; text mode would turn
// each \n into \r\n.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::wstring quoted(const std::wstring& argument) {
    // No argument here holds a quote or ends in a backslash.
    return L"\"" + argument + L"\"";
}

// Runs dotreel with `arguments` in `directory`; returns its exit code or -1.
int runDotreel(const fs::path& directory, const std::vector<std::wstring>& arguments) {
    const fs::path program = fs::path(DOTREEL_BINARY);
    // The command line repeats the quoted program path as its first item, which the program
    // receives as argv[0].
    std::wstring commandLine = quoted(program.wstring());
    for (const std::wstring& argument : arguments)
        commandLine += L" " + quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable buffer; the scratch folder
    // becomes the working directory, so relative names resolve there.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &process))
        return -1;
    // Waits up to 60 seconds and does not kill a run still going then; its exit code then reads as
    // still active.
    WaitForSingleObject(process.hProcess, 60000);
    // Stays -1 if GetExitCodeProcess fails.
    DWORD code = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}

// The file dotreel writes for `messages`, laid out here independently.
Bytes expectedFile(const std::vector<Bytes>& messages) {
    Bytes track;
    for (const Bytes& message : messages) {
        track.push_back(0x78);
        track.push_back(0xF0);
        const std::size_t length = message.size() - 1;
        // Every message in this file is far below 128 bytes, so only the one-byte length branch
        // runs here.
        if (length >= 128)
            track.push_back(std::uint8_t(0x80 | (length >> 7)));
        track.push_back(std::uint8_t(length & 0x7F));
        track.insert(track.end(), message.begin() + 1, message.end());
    }
    for (std::uint8_t b : {0x78, 0xFF, 0x2F, 0x00})
        track.push_back(b);
    // Header chunk and track chunk tag; the loop below appends the four-byte track length, most
    // significant byte first.
    Bytes file = {0x4D, 0x54, 0x68, 0x64, 0,    0,    0,    6,    0,
                  1,    0,    1,    0x01, 0xE0, 0x4D, 0x54, 0x72, 0x6B};
    const std::size_t size = track.size();
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(std::uint8_t(size >> shift));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

class DotreelWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device entropy;
        // Two random_device draws form the name, and create_directory must return true, so an
        // existing folder of that name fails the test instead of being reused.
        dir = fs::temp_directory_path() /
              ("dotreel-test-" + std::to_string(entropy()) + "-" + std::to_string(entropy()));
        ASSERT_TRUE(fs::create_directory(dir));
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

const Bytes kFirst = {0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x48, 0x69, 0x3F, 0xF7};
const Bytes kSecond = {0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x41, 0xF7};
const Bytes kThird = {0xF0, 0x00, 0xF7};

TEST_F(DotreelWindows, AStrayEndOfFileByteEndsNeitherItsLineNorTheFile) {
    // Windows' text mode would stop reading at the 1AH and give one message.
    writeText(dir / "a.txt", hexText(kFirst) + "\r\nF0 43 10 4C\x1A 06 00 00 41 F7\r\n" +
                                 hexText(kThird) + "\r\n");
    // The 1AH sits between 4C and 06. kSecond in the expected file shows it was skipped like any
    // other non-hex character, and kThird shows the line after it was still read.
    ASSERT_EQ(runDotreel(dir, {L"a.txt"}), 0);
    EXPECT_EQ(readBytes(dir / "sysexDotMovie1.midi"), expectedFile({kFirst, kSecond, kThird}));
}

TEST_F(DotreelWindows, CarriageReturnsAreSeparatorsOnly) {
    writeText(dir / "crlf.txt", hexText(kFirst) + "\r\n" + hexText(kSecond) + "\r\n");
    writeText(dir / "lf.txt", hexText(kFirst) + "\n" + hexText(kSecond) + "\n");
    ASSERT_EQ(runDotreel(dir, {L"crlf.txt", L"lf.txt"}), 0);
    // Both files must give identical bytes, so the CR before each LF contributes nothing.
    EXPECT_EQ(readBytes(dir / "sysexDotMovie1.midi"), expectedFile({kFirst, kSecond}));
    EXPECT_EQ(readBytes(dir / "sysexDotMovie2.midi"), expectedFile({kFirst, kSecond}));
}

TEST_F(DotreelWindows, NonAsciiNamesAndAnEarlierOutputThatIsReplaced) {
    // A folder name outside ASCII, reached as the working directory through the UTF-16 path.
    const fs::path folder = dir / L"Gr\u00FC\u00DFe \u30DA\u30FC\u30B8";
    ASSERT_TRUE(fs::create_directory(folder));
    // Longer than the new output, so if the file were overwritten without truncation a stale tail
    // would remain and the comparison would fail.
    writeText(folder / "sysexDotMovie1.midi", "an older file, longer than the new one will be");
    writeText(folder / L"\u30DA\u30FC\u30B8 1.txt", hexText(kThird) + "\n");
    writeText(folder / "A.TXT", hexText(kFirst) + "\n");
    // A.TXT is argument 2 and is refused, so the non-ASCII name alone produces
    // sysexDotMovie1.midi.
    ASSERT_EQ(runDotreel(folder, {L"\u30DA\u30FC\u30B8 1.txt", L"A.TXT"}), 0);
    EXPECT_EQ(readBytes(folder / "sysexDotMovie1.midi"), expectedFile({kThird}));
    // The pattern is case-sensitive even where file names are not.
    EXPECT_FALSE(fs::exists(folder / "sysexDotMovie2.midi"));
    // Nothing else is left in the folder: no temporary file.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++entries;
    EXPECT_EQ(entries, 3);
}

} // namespace
