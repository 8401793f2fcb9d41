#include "cardstore/backup.h"

#include "cardstore/fileio.h"
#include "cardstore/ioerror.h"
#include "cardstore/safefile.h"

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale {

namespace {

void writeArchive(const std::string& archive, const CardPaths& paths) {
    struct stat st {};
    if (::stat(paths.dbPath.c_str(), &st) != 0) throw IoError::fromErrno(paths.dbPath, errno);
    const std::string card = readWholeFile(paths.dbPath);
    std::string zip;
    try {
        zip = zipSingleEntry(paths.dbName, card, st.st_mtime);
    } catch (const std::length_error& e) {
        throw IoError(archive, e.what());
    } catch (const std::runtime_error& e) {
        throw IoError(archive, e.what());
    }
    replaceFileSafely(archive, zip);
}

} // namespace

std::string archivePath(const CardPaths& paths, int n) {
    return paths.dbDir + "lb" + std::to_string(n) + ".zip";
}

std::optional<std::string> makeBackup(const CardPaths& paths) {
    for (int n = 1; n <= 3; ++n) {
        const std::string archive = archivePath(paths, n);
        if (fileExists(archive)) continue;
        writeArchive(archive, paths);
        // Freeing the next name keeps one slot open for the next save. A name
        // that cannot be freed simply stays taken.
        const std::string next = archivePath(paths, n % 3 + 1);
        if (fileExists(next)) ::unlink(next.c_str());
        return archive;
    }
    return std::nullopt;
}

} // namespace keyvale
