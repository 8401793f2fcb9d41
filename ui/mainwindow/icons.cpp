/*
 * Picks a tool button's picture from the fixed table below, keyed by ToolIcon. The first row whose
 * kind matches decides: its theme name if the current icon theme has that icon, else its resource
 * path, else the style's standard pixmap. A kind with no row gives an empty icon.
 */
#include "ui/mainwindow/icons.h"

#include <QStyle>

#include <optional>

namespace keyvale {

namespace {

// Where each picture comes from: the desktop theme's name for it when there
// is one, else a picture of the program's resource, else the style's own.
struct IconSource {
    ToolIcon which;
    const char* themeName;
    const char* resource;
    std::optional<QStyle::StandardPixmap> standard;
};

const IconSource kSources[] = {
    {ToolIcon::AddSection, "folder-new", nullptr, QStyle::SP_FileDialogNewFolder},
    {ToolIcon::AddSubsection, nullptr, ":/icons/add-subsection.svg", {}},
    {ToolIcon::DeleteBranch, "edit-delete", nullptr, QStyle::SP_TrashIcon},
    {ToolIcon::SaveExpansion, "document-save", nullptr, QStyle::SP_DialogSaveButton},
    {ToolIcon::StayOnTop, nullptr, ":/icons/stay-on-top.svg", {}},
    {ToolIcon::CopyValue, "edit-copy", ":/icons/copy-value.svg", {}},
    {ToolIcon::EditMode, "document-edit", ":/icons/edit-mode.svg", {}},
    {ToolIcon::AddRow, "list-add", ":/icons/add-row.svg", {}},
    {ToolIcon::DeleteRow, "list-remove", ":/icons/delete-row.svg", {}},
    {ToolIcon::GeneratePassword, nullptr, ":/icons/generate-password.svg", {}},
};

} // namespace

QIcon toolIcon(ToolIcon which, const QStyle* style) {
    for (const IconSource& s : kSources) {
        if (s.which != which) continue;
        // A theme name counts only when the theme really has it. So on a desktop without
        // "edit-copy", CopyValue falls through to its SVG.
        if (s.themeName && QIcon::hasThemeIcon(QString::fromLatin1(s.themeName)))
            return QIcon::fromTheme(QString::fromLatin1(s.themeName));
        if (s.resource) return QIcon(QString::fromLatin1(s.resource));
        // Reached only by rows without a resource path, and in the table each of them carries a
        // standard pixmap.
        return style->standardIcon(*s.standard);
    }
    return {};
}

} // namespace keyvale
