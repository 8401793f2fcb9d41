#include "cardstore/backup.h"

#include "cardstore/zip.h"
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "fileutil/safefile.h"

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

RingState lookAtRing(const CardPaths& paths, const FileSystem& fs) {
    RingState ring;
    for (int n = 1; n <= kRing; ++n) {
        const std::string archive = archivePath(paths, n);
        ring[n] = statIfExists(archive, false, fs);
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

void writeArchive(const std::string& archive, const std::string& zip, const struct stat& card,
                  const FileSystem& fs) {
    replaceFileSafely(archive, zip, FileOwner{card.st_uid, card.st_gid}, fs);
}

// zipSingleEntry's refusals, as the archive's own failure.
template <class Pack> const std::string& packed(const std::string& archive, Pack pack) {
    try {
        return pack();
    } catch (const ZipError& e) {
        throw IoError(archive, e.what());
    }
}

} // namespace

std::string archivePath(const CardPaths& paths, int n) {
    return paths.dbDir + "lb" + std::to_string(n) + ".zip";
}

std::optional<std::string> makeBackup(const CardPaths& paths, PreparedBackup* prepared,
                                      const FileSystem& fs) {
    const RingState ring = lookAtRing(paths, fs);
    // The card file as packed when it was opened, if it is still that file.
    std::optional<struct stat> now;
    if (prepared && prepared->entryName() == paths.dbName)
        now = statIfExists(paths.dbPath, true, fs);
    if (!now || !prepared->matches(*now)) prepared = nullptr;
    FileContent read;
    if (!prepared) read = readRegularFile(paths.dbPath);
    const FileContent& card = prepared ? prepared->card() : read;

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
    std::string zip;
    const std::string& bytes = packed(archive, [&]() -> const std::string& {
        if (prepared) return prepared->archive();
        zip = zipSingleEntry(paths.dbName, card.bytes, card.st.st_mtime);
        return zip;
    });
    writeArchive(archive, bytes, prepared ? *now : card.st, fs);
    // Freeing the next name keeps one slot open for the next save. A name
    // that cannot be freed stays taken; the next save heals the ring.
    const int next = nextInRing(n);
    if (ring[next]) fs.unlinkPath(archivePath(paths, next));
    return archive;
}

PreparedBackup::PreparedBackup(std::string dbName, FileContent card)
    : name_(std::move(dbName)), card_(std::move(card)) {
    // The thread reads only what this object keeps unchanged until it is done.
    packing_ = std::async(std::launch::async,
                          [this] { return zipSingleEntry(name_, card_.bytes, card_.st.st_mtime); });
}

PreparedBackup::~PreparedBackup() {
    if (packing_.valid()) packing_.wait();
}

bool PreparedBackup::matches(const struct stat& st) const {
    const struct stat& was = card_.st;
    return st.st_dev == was.st_dev && st.st_ino == was.st_ino && st.st_size == was.st_size &&
           st.st_mtim.tv_sec == was.st_mtim.tv_sec && st.st_mtim.tv_nsec == was.st_mtim.tv_nsec;
}

const std::string& PreparedBackup::archive() {
    if (!archive_ && !failed_) {
        try {
            archive_ = packing_.get();
        } catch (...) {
            failed_ = std::current_exception();
        }
    }
    // A save tried again meets the same refusal.
    if (failed_) std::rethrow_exception(failed_);
    return *archive_;
}

} // namespace keyvale
