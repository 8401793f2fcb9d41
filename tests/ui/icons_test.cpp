// The tool buttons' pictures on a machine without an icon theme.
#include "ui/mainwindow/icons.h"

#include <QApplication>
#include <QImage>
#include <QStyle>

#include <gtest/gtest.h>

using keyvale::ToolIcon;

namespace {

int opaquePixels(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

} // namespace

// A picture of the resource that is missing or cannot be read (no SVG reader)
// gives an empty button.
TEST(ToolIcons, EveryButtonShowsAPicture) {
    const ToolIcon all[] = {ToolIcon::AddSection,   ToolIcon::AddSubsection,
                            ToolIcon::DeleteBranch, ToolIcon::SaveExpansion,
                            ToolIcon::StayOnTop,    ToolIcon::CopyValue,
                            ToolIcon::EditMode,     ToolIcon::AddRow,
                            ToolIcon::DeleteRow,    ToolIcon::GeneratePassword};
    for (const ToolIcon which : all) {
        SCOPED_TRACE(static_cast<int>(which));
        const QIcon icon = keyvale::toolIcon(which, QApplication::style());
        ASSERT_FALSE(icon.isNull());
        // The smallest picture, the minus, covers 36 pixels.
        EXPECT_GE(opaquePixels(icon), 30);
    }
}
