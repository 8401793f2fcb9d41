#include "cardstore/backup.h"

#include "cardstore/fileio.h"
#include "cardstore/ioerror.h"
#include "cardstore/safefile.h"
#include "cardstore/zip.h"

#include <array>
#include <sys/stat.h>

namespace keyvale {

namespace {

constexpr int kRing = 3;

int nextInRing(int n) {
    return n % kRing + 1;
}

// What stands at each archive name: nullopt for nothing, else its lstat.
// Anything but a regular file stops the save here, untouched.
using RingState = std::array<std::optional<struct stat>, kRing + 1>; // [1..3]

RingState lookAtRing(const CardPaths& paths) {
    RingState ring;
    for (int n = 1; n <= kRing; ++n) {
        const std::string archive = archivePath(paths, n);
        ring[n] = statIfExists(archive, false);
        if (ring[n] && !S_ISREG(ring[n]->st_mode))
            throw IoError(archive, describeFileType(ring[n]->st_mode) +
                                       " stands at a backup archive's name; no backup is made "
                                       "until it is moved away");
    }
    return ring;
}

bool newer(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool isOurArchive(const std::string& archive, const std::string& dbName) {
    try {
        const std::string zip = readRegularFile(archive, false).bytes;
        const auto entry = parseZipSingleEntry(zip);
        return entry && entry->name == dbName;
    } catch (const IoError&) {
        return false; // an archive that cannot be read is not one we can rely on
    }
}

// The newest archive of this card file, 0 when there is none. Archives of
// the same time (a coarse clock) are told apart by the ring's order: the one
// written last is the one whose follower is not among them.
int newestOurArchive(const CardPaths& paths, const RingState& ring) {
    std::array<bool, kRing + 1> ours{};
    const timespec* latest = nullptr;
    for (int n = 1; n <= kRing; ++n) {
        ours[n] = ring[n] && isOurArchive(archivePath(paths, n), paths.dbName);
        if (ours[n] && (!latest || newer(ring[n]->st_mtim, *latest))) latest = &ring[n]->st_mtim;
    }
    if (!latest) return 0;
    auto isLatest = [&](int n) { return ours[n] && sameTime(ring[n]->st_mtim, *latest); };
    int newest = 0;
    for (int n = 1; n <= kRing; ++n)
        if (isLatest(n) && (newest == 0 || !isLatest(nextInRing(n)))) newest = n;
    return newest;
}

bool archiveHolds(const std::string& archive, const std::string& bytes) {
    try {
        const std::string zip = readRegularFile(archive, false).bytes;
        const auto entry = parseZipSingleEntry(zip);
        if (!entry || entry->size != bytes.size()) return false;
        const auto data = zipEntryData(*entry);
        return data && *data == bytes;
    } catch (const IoError&) {
        return false;
    }
}

void writeArchive(const std::string& archive, const CardPaths& paths, const FileContent& card) {
    std::string zip;
    try {
        zip = zipSingleEntry(paths.dbName, card.bytes, card.st.st_mtime);
    } catch (const ZipError& e) {
        throw IoError(archive, e.what());
    }
    replaceFileSafely(archive, zip, FileOwner{card.st.st_uid, card.st.st_gid});
}

} // namespace

std::string archivePath(const CardPaths& paths, int n) {
    return paths.dbDir + "lb" + std::to_string(n) + ".zip";
}

std::optional<std::string> makeBackup(const CardPaths& paths) {
    const RingState ring = lookAtRing(paths);
    const FileContent card = readRegularFile(paths.dbPath);

    const int newest = newestOurArchive(paths, ring);
    // A save tried again after a failure finds its previous archive here:
    // another copy would only push an older version out of the ring.
    if (newest != 0 && archiveHolds(archivePath(paths, newest), card.bytes)) return std::nullopt;

    int n = 1;
    while (n <= kRing && ring[n])
        ++n;
    // All names taken: go on from this card file's newest archive, so that
    // the ring runs again in its order from the next save on.
    if (n > kRing) n = newest == 0 ? 1 : nextInRing(newest);

    const std::string archive = archivePath(paths, n);
    writeArchive(archive, paths, card);
    // Freeing the next name keeps one slot open for the next save. A name
    // that cannot be freed stays taken; the next save heals the ring.
    const int next = nextInRing(n);
    if (ring[next]) unlinkPath(archivePath(paths, next));
    return archive;
}

} // namespace keyvale
