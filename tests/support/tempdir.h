// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace keyvale::test {

// Each instance makes its own folder with a unique name, so tests never share files.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "keyvale-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the writable buffer in place and creates the folder with
        // mode 0700.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary directory");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder twice.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Only builds the path; nothing is created.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // The names in the directory, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before comparing.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
    // Truncates any earlier contents; a failed write shows up only at flush, which throws with the
    // path.
    if (!f.flush()) throw std::runtime_error("cannot write " + path);
}

} // namespace keyvale::test
