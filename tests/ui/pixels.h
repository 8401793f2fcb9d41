// Reading a rendered widget back: which colours a rectangle of it holds.
#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

// The colours of the card grid's painting over its cells.
inline const QColor kGrey(0xCC, 0xCC, 0xCC);
inline const QColor kYellow(0xFF, 0xFF, 0xBB);
inline const QColor kBlue(0x00, 0x00, 0xFF);
inline const QColor kWhite(0xFF, 0xFF, 0xFF);

struct CellPixels {
    int total = 0;
    int dark = 0; // text-like: clearly darker than any background used here
    int exact = 0;

    // Counts the pixels of `rect` (in `image`'s coordinates), `exact` those equal to `colour`.
    // The rectangle's outermost pixels are left out: grid lines and focus frames live there.
    static CellPixels of(const QImage& image, QRect rect, QColor colour) {
        CellPixels p;
        rect = rect.adjusted(1, 1, -1, -1).intersected(image.rect());
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                ++p.total;
                if (c.rgb() == colour.rgb()) ++p.exact;
                if (c.lightness() < 110) ++p.dark;
            }
        return p;
    }
};

// The widget as it is on screen, at one image pixel per widget pixel.
inline QImage renderWidget(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// The pixels of cell (column, row) of `view` in `image`, a rendering of the whole view.
inline CellPixels cellPixels(const QAbstractItemView& view, const QImage& image, int column,
                             int row, QColor colour) {
    const QRect r = view.visualRect(view.model()->index(row, column));
    return CellPixels::of(image, QRect(view.viewport()->mapTo(&view, r.topLeft()), r.size()),
                          colour);
}
