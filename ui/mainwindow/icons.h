// The pictures of the tool buttons: the desktop's icon theme when it has
// them, otherwise the style's own or an SVG picture of the program's resource,
// so that every button shows a picture on a bare machine too.
#pragma once

#include <QIcon>

class QStyle;

namespace keyvale {

enum class ToolIcon {
    AddSection,
    AddSubsection,
    DeleteBranch,
    SaveExpansion,
    StayOnTop,
    CopyValue,
    EditMode,
    AddRow,
    DeleteRow,
    GeneratePassword,
};

QIcon toolIcon(ToolIcon which, const QStyle* style);

} // namespace keyvale
