// One copy of Keyvale at a time on a card file. The lock is a small file in the
// user's runtime folder, named after the card file's real path, so nothing new
// appears beside the card file. It follows Qt's QLockFile protocol exactly
// (the desktop program uses QLockFile itself), so the window and keyvale-cli
// see each other's locks; a lock left by a run that died is taken over.
#pragma once

#include <string>

namespace keyvale {

// The lock file's path for a card file, existing or not. The folder is
// $XDG_RUNTIME_DIR when it is the user's own private folder, otherwise a
// private folder in /tmp made for the purpose. Throws IoError when no safe
// folder can be had.
std::string cardLockPath(const std::string& cardPath);

// The text of the refusal when another copy holds the card file.
inline constexpr const char* kCardHeldMessage = "Файл уже открыт в другой копии Keyvale";

class CardLock {
public:
    explicit CardLock(std::string lockPath) : path_(std::move(lockPath)) {}
    ~CardLock() { unlock(); }
    CardLock(const CardLock&) = delete;
    CardLock& operator=(const CardLock&) = delete;

    // True when this object now holds the lock; false when a live process holds
    // it. Throws IoError when the lock file cannot be made at all.
    bool tryLock();
    void unlock();
    bool locked() const { return fd_ >= 0; }

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace keyvale
