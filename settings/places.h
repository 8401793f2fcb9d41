// Where the settings file and a first run's default card file live: beside
// the program when its folder is the user's to write, else in the user's
// configuration and data folders. The only place the program reads the
// environment, and only when the folder beside the program cannot serve.
#pragma once

#include <string>

namespace keyvale {

struct Places {
    std::string settingsDir; // holds the settings file
    std::string cardDir;     // holds a first run's default card file
    bool besideProgram = true;
};

// What the choice depends on. findPlaces() gathers them; a test gives its own.
struct PlaceFacts {
    std::string programDir;
    bool programDirWritable = false;
    std::string home;          // empty when unknown
    std::string xdgConfigHome; // as in the environment, empty when unset
    std::string xdgDataHome;
};

// True for /usr and everything under it: an installed program's folder, which
// never receives a user's files, not even when root runs the program.
bool isUnderUsr(const std::string& dir);

// Beside the program when its folder is writable and not under /usr;
// otherwise $XDG_CONFIG_HOME/keyvale (default ~/.config/keyvale) and
// $XDG_DATA_HOME/keyvale (default ~/.local/share/keyvale). An XDG variable
// that is not an absolute path is ignored. Throws std::runtime_error when
// a home folder is needed and none is known.
Places choosePlaces(const PlaceFacts& facts);

// The places for the program in `programDir`: gathers the facts from the file
// system and the environment, chooses, and when the places are the user's
// folders creates them (0700) if missing. Throws IoError or std::runtime_error.
Places findPlaces(const std::string& programDir);

// Creates `dir` and its missing parents, each readable by its owner only
// (0700); folders that exist keep their permissions. Throws IoError.
void makePrivateDirs(const std::string& dir);

} // namespace keyvale
