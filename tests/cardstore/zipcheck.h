// Archives read back by readers we did not write: Python's zipfile and unzip.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace keyvale::test {

struct EntrySeen {
    std::string name;
    int compressType = -1;
    int extractVersion = 0;
    int flagBits = 0;
    int extraLength = 0;
    int commentLength = 0;
    std::array<int, 6> dateTime{};
    int unixMode = 0;
    std::string data;
};

struct ArchiveSeen {
    bool crcOk = false;
    int commentLength = 0;
    std::vector<EntrySeen> entries;
};

// Reads the archive with Python's zipfile. Fails the test when Python cannot.
ArchiveSeen readWithPython(const std::string& archive);

// The output of `unzip -t`, and whether it passed.
bool unzipTestPasses(const std::string& archive, std::string* output = nullptr);

} // namespace keyvale::test
