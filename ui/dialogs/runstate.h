// What one run of the program works on, from start-up to shut-down. The main
// window owns it; the dialogs get it by reference.
#pragma once

#include "cardstore/cardtable.h"
#include "cardstore/cipher.h"
#include "cardstore/paths.h"

#include <string>
#include <vector>

namespace keyvale {

struct RunState {
    karts_t karts;
    bool modified = false;
    KeyTable keyTable{};
    CardPaths paths;
    // The card text between the password dialog and the loading of the table,
    // from the section count on. One buffer, read line by line in place.
    std::string textList;
};

} // namespace keyvale
