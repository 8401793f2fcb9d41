#include "ui/mainwindow/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace keyvale {

namespace {

constexpr int kSize = 16;

template <class Draw> QIcon drawn(Draw draw) {
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QIcon(pm);
}

// The new-folder picture pushed down and right under a tree branch.
QIcon subsectionIcon(const QStyle* style) {
    const QPixmap folder = style->standardIcon(QStyle::SP_FileDialogNewFolder).pixmap(11, 11);
    return drawn([&](QPainter& p) {
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.drawLine(QPointF(2.5, 1), QPointF(2.5, 10.5));
        p.drawLine(QPointF(2.5, 10.5), QPointF(5, 10.5));
        p.drawPixmap(5, 5, folder);
    });
}

QIcon plusIcon() {
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 150, 40));
        p.drawRect(QRectF(6.5, 2, 3, 12));
        p.drawRect(QRectF(2, 6.5, 12, 3));
    });
}

QIcon minusIcon() {
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(2, 6.5, 12, 3));
    });
}

QIcon copyIcon() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 8, 10));
        p.drawRect(QRectF(6.5, 4.5, 8, 10));
        p.setPen(QPen(QColor(120, 120, 120), 1));
        for (double y = 7.5; y < 14; y += 2)
            p.drawLine(QPointF(8.5, y), QPointF(12.5, y));
    });
}

QIcon pencilIcon() {
    return drawn([](QPainter& p) {
        p.translate(8, 8);
        p.rotate(-45);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(240, 190, 60));
        p.drawRect(QRectF(-6, -2, 10, 4));
        p.setBrush(QColor(230, 200, 160));
        QPainterPath tip;
        tip.moveTo(4, -2);
        tip.lineTo(8, 0);
        tip.lineTo(4, 2);
        tip.closeSubpath();
        p.drawPath(tip);
        p.setBrush(QColor(220, 110, 110));
        p.drawRect(QRectF(-8, -2, 2, 4));
    });
}

QIcon pinIcon() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(1.5, 5.5, 9, 9));
        p.setBrush(QColor(90, 140, 220));
        p.drawRect(QRectF(5.5, 1.5, 9, 9));
    });
}

// A die: a password drawn at random.
QIcon dieIcon() {
    return drawn([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(250, 250, 250));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        for (const QPointF c : {QPointF(5, 5), QPointF(11, 5), QPointF(8, 8), QPointF(5, 11),
                                QPointF(11, 11)})
            p.drawEllipse(c, 1.3, 1.3);
    });
}

QIcon fallback(ToolIcon which, const QStyle* style) {
    switch (which) {
    case ToolIcon::AddSection:
        return style->standardIcon(QStyle::SP_FileDialogNewFolder);
    case ToolIcon::AddSubsection:
        return subsectionIcon(style);
    case ToolIcon::DeleteBranch:
        return style->standardIcon(QStyle::SP_TrashIcon);
    case ToolIcon::SaveExpansion:
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    case ToolIcon::StayOnTop:
        return pinIcon();
    case ToolIcon::CopyValue:
        return copyIcon();
    case ToolIcon::EditMode:
        return pencilIcon();
    case ToolIcon::AddRow:
        return plusIcon();
    case ToolIcon::DeleteRow:
        return minusIcon();
    case ToolIcon::GeneratePassword:
        return dieIcon();
    }
    return {};
}

const char* themeName(ToolIcon which) {
    switch (which) {
    case ToolIcon::AddSection:
        return "folder-new";
    case ToolIcon::AddSubsection:
        return nullptr;
    case ToolIcon::DeleteBranch:
        return "edit-delete";
    case ToolIcon::SaveExpansion:
        return "document-save";
    case ToolIcon::StayOnTop:
        return nullptr;
    case ToolIcon::CopyValue:
        return "edit-copy";
    case ToolIcon::EditMode:
        return "document-edit";
    case ToolIcon::AddRow:
        return "list-add";
    case ToolIcon::DeleteRow:
        return "list-remove";
    case ToolIcon::GeneratePassword:
        return nullptr;
    }
    return nullptr;
}

} // namespace

QIcon toolIcon(ToolIcon which, const QStyle* style) {
    if (const char* name = themeName(which); name && QIcon::hasThemeIcon(QString::fromLatin1(name)))
        return QIcon::fromTheme(QString::fromLatin1(name));
    return fallback(which, style);
}

} // namespace keyvale
