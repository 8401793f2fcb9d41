// Moving cards out of the card table into KeePass XML or CSV, and in again.
#pragma once

#include "cardstore/cardtable.h"
#include "interchange/csv.h"
#include "interchange/mapping.h"
#include "interchange/model.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace keyvale::interchange {

enum class Format { KeePassXml, Csv };

// "keepass-xml" or "csv"; nothing for any other name.
std::optional<Format> formatNamed(std::string_view name);

// XML when the first character that is not a blank (after a byte-order mark)
// is "<", CSV otherwise.
Format guessFormat(std::string_view bytes);

struct Exported {
    std::string bytes;
    ExportLoss loss;
    CsvLoss csv;              // CSV only
    std::size_t replaced = 0; // characters XML cannot hold, XML only
};

// The tree of the table in the format, its root group named `rootName`.
Exported exportTable(const karts_t& karts, Format format, const std::string& rootName);

// A file read for import, not yet in any table.
struct Parsed {
    Group root;
    Skipped skipped;
};

// Reads the file's groups and entries. Throws ImportError.
Parsed parseImport(std::string_view bytes, Format format);

// Appends what was read under a new top-level section named `topName`,
// keeping everything already in the table. Returns the number of sections
// added, the top one included; `skipped` gains the line breaks it replaced.
std::size_t importInto(karts_t& karts, const Parsed& parsed, const std::string& topName,
                       Skipped& skipped);

// The bytes of a file to import: a regular file of at most kMaxImportBytes,
// opened without blocking. Throws IoError.
std::string readImportFile(const std::string& path);

// The name of the file at the path, which the imported top section takes.
std::string fileNameOf(std::string_view path);

// One sentence each, for the command line.
std::string describeSkipped(const Skipped& skipped);
std::string describeLoss(const Exported& exported, Format format);

} // namespace keyvale::interchange
