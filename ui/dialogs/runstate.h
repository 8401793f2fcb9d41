// What one run of the program works on, from start-up to shut-down. The main
// window owns it; the dialogs return what they opened or chose, and the window
// puts it here.
#pragma once

#include "cardstore/backup.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtable.h"
#include "cardstore/paths.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace keyvale {

struct RunState {
    karts_t karts;
    bool modified = false;
    // The card file's key, in locked memory until the run ends; its format is
    // the format the card file is saved in.
    CardKey key{KeyTable{}};
    CardPaths paths;
    // The card text between the password dialog and the loading of the table,
    // from the section count on. One buffer, read line by line in place.
    std::string textList;
    // The card file as the password dialog read it, until the window starts
    // packing it for the backup archive of the save at exit.
    std::optional<FileContent> cardImage;
    std::unique_ptr<PreparedBackup> backup;
};

} // namespace keyvale
