// Backup archives: before the card file is replaced, its previous bytes are
// packed into one of the ring lb1.zip, lb2.zip, lb3.zip in its directory.
#pragma once

#include "cardstore/paths.h"
#include "fileutil/fileio.h"

#include <exception>
#include <future>
#include <optional>
#include <string>

namespace keyvale {

// The archive name for n = 1, 2, 3: dbDir + "lb" + n + ".zip".
std::string archivePath(const CardPaths& paths, int n);

// Packs the file dbPath into the ring and returns the archive written, or
// nullopt when the newest of the card file's own archives already holds
// exactly its bytes (a save that failed and is tried again): then nothing is
// written or deleted.
//
// The archive goes to the first free name of lb1, lb2, lb3 and the name after
// it is freed. When all three are taken (a deletion failed, a save was killed
// in between, or a file was put there), the ring heals: the archive goes to
// the name after the newest archive of this card file (by modification time,
// among the names holding a one-entry ZIP whose entry is dbName; lb1 when
// there is none) and the name after that is freed.
//
// Throws IoError, before anything is written or deleted, when the card file
// cannot be read, when anything but a regular file stands at an archive name
// (it is never followed, opened or deleted), or when an archive name cannot
// be looked at; and when the archive cannot be written. A new archive gets
// the card file's owner and group. Names are looked at, written and removed
// through `fs`.
//
// With `prepared` standing for the card file as it still is on disk, its
// archive is the one written, and the file is not read again.
class PreparedBackup;
std::optional<std::string> makeBackup(const CardPaths& paths, PreparedBackup* prepared = nullptr,
                                      const FileSystem& fs = realFileSystem());

// The backup archive of the card file as it was opened, packed on a second
// thread from the moment it was read, so that the save finds only the writing
// left. It stands for the file while the file on disk is unchanged: the same
// device, inode, size and modification time. Otherwise the save reads the
// file again, as it does without one.
class PreparedBackup {
public:
    // Starts packing `card` (its bytes as read and what fstat said of them)
    // under the entry name `dbName`.
    PreparedBackup(std::string dbName, FileContent card);
    // Waits for the packing to end.
    ~PreparedBackup();
    PreparedBackup(const PreparedBackup&) = delete;
    PreparedBackup& operator=(const PreparedBackup&) = delete;

    const std::string& entryName() const { return name_; }
    const FileContent& card() const { return card_; }
    // Whether `st` describes the very file that was read.
    bool matches(const struct stat& st) const;
    // The archive's bytes, once packed. Throws ZipError as zipSingleEntry does.
    const std::string& archive();

private:
    std::string name_;
    FileContent card_;
    std::future<std::string> packing_;
    std::optional<std::string> archive_;
    std::exception_ptr failed_;
};

} // namespace keyvale
