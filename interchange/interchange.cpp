/*
 * Dispatches exports and imports to the KeePass XML or CSV writers and readers, and reads an
 * import file from disk under a type and size check. Export first turns the table into a Group
 * tree with groupsOf and then writes that tree, while import parses into a Parsed that importInto
 * appends to a table only later. The counts left in Skipped and Exported are turned into sentences
 * for the command line.
 */
#include "interchange/interchange.h"

#include "interchange/keepassxml.h"

#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace keyvale::interchange {

std::optional<Format> formatNamed(std::string_view name) {
    if (name == "keepass-xml") return Format::KeePassXml;
    if (name == "csv") return Format::Csv;
    return std::nullopt;
}

// A byte-order mark then "  <?xml" gives XML; empty or all-blank bytes give CSV.
Format guessFormat(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const auto first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '<' ? Format::KeePassXml
                                                                  : Format::Csv;
}

Exported exportTable(const karts_t& karts, Format format, const std::string& rootName) {
    Exported out;
    // groupsOf fills out.loss for either format; the writer then fills only replaced for XML or
    // csv for CSV.
    const Group root = groupsOf(karts, rootName, out.loss);
    if (format == Format::KeePassXml)
        out.bytes = writeKeePassXml(root, out.replaced);
    else
        out.bytes = writeKeePassCsv(root, out.csv);
    return out;
}

Parsed parseImport(std::string_view bytes, Format format) {
    Parsed out;
    // The CSV reader takes no Skipped, so for CSV out.skipped stays at its defaults.
    out.root =
        format == Format::KeePassXml ? readKeePassXml(bytes, out.skipped) : readKeePassCsv(bytes);
    return out;
}

std::size_t importInto(karts_t& karts, const Parsed& parsed, const std::string& topName,
                       Skipped& skipped) {
    return appendImported(karts, parsed.root, topName, skipped);
}

std::string readImportFile(const std::string& path) {
    // Non-blocking, so that a FIFO given by mistake fails instead of hanging.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw IoError::fromErrno(path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw IoError::fromErrno(path, err);
    }
    // Closes the descriptor before throwing, so a refused file does not keep it open.
    auto refuse = [&](const std::string& why) {
        ::close(fd);
        throw IoError(path, why);
    };
    // A directory, FIFO or device is refused before any read.
    if (!S_ISREG(st.st_mode)) refuse("not a regular file");
    // The size fstat reports is checked before reading, so an oversized file is never loaded.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxImportBytes)
        refuse("larger than " + std::to_string(kMaxImportBytes >> 20) + " MiB");
    std::string bytes;
    // On any exception from the read the descriptor is closed and the exception passed on
    // unchanged.
    try {
        bytes = readAll(fd, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return bytes;
}

std::string fileNameOf(std::string_view path) {
    // Only "/" separates: a path without one is returned whole, and one ending in "/" gives an
    // empty name.
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

namespace {

// For example 1 gives "1 icon" and 2 gives "2 icons".
std::string count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// {"a", "b", "c"} gives "a, b and c"; one part stands alone and no parts give an empty string.
std::string listed(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

} // namespace

// Nothing to report gives an empty string; for example history 2, icons 1 and joinedLines 1 give
// "skipped 2 history entries and 1 icon. 1 name or value had line breaks, now spaces."
std::string describeSkipped(const Skipped& s) {
    std::vector<std::string> parts;
    if (s.history) parts.push_back(count(s.history, "history entry", "history entries"));
    if (s.attachments) parts.push_back(count(s.attachments, "attachment", "attachments"));
    if (s.icons) parts.push_back(count(s.icons, "icon", "icons"));
    if (s.recycleBin)
        parts.push_back(
            count(s.recycleBin, "entry in the recycle bin", "entries in the recycle bin"));
    if (s.expiry) parts.push_back(count(s.expiry, "expiry date", "expiry dates"));
    std::string out = parts.empty() ? "" : "skipped " + listed(parts) + ".";
    if (s.joinedLines) {
        if (!out.empty()) out += ' ';
        out += count(s.joinedLines, "name or value", "names and values") +
               " had line breaks, now spaces.";
    }
    return out;
}

// The CSV counts are read only for CSV, the ExportLoss counts for either format, and replaced
// whatever the format; for example CSV with 3 custom rows and 1 flag gives "the CSV columns cannot
// carry 3 custom rows and 1 hidden flag; they are left out."
std::string describeLoss(const Exported& e, Format format) {
    std::vector<std::string> parts;
    if (format == Format::Csv) {
        if (e.csv.customRows) parts.push_back(count(e.csv.customRows, "custom row", "custom rows"));
        if (e.csv.flags) parts.push_back(count(e.csv.flags, "hidden flag", "hidden flags"));
    }
    if (e.loss.hyperlinkFlags)
        parts.push_back(count(e.loss.hyperlinkFlags, "hyperlink flag", "hyperlink flags"));
    if (e.loss.otherBits)
        parts.push_back(
            count(e.loss.otherBits, "row's other attribute bits", "rows' other attribute bits"));
    if (e.loss.unshownSections)
        parts.push_back(
            count(e.loss.unshownSections, "section outside the tree", "sections outside the tree"));
    std::string out = parts.empty() ? ""
                                    : (format == Format::Csv ? "the CSV columns cannot carry "
                                                             : "KeePass XML cannot carry ") +
                                          listed(parts) + "; they are left out.";
    if (e.replaced) {
        if (!out.empty()) out += ' ';
        out +=
            count(e.replaced, "character", "characters") + " that XML cannot hold became U+FFFD.";
    }
    return out;
}

} // namespace keyvale::interchange
