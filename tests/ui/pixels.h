// Reading a rendered widget back: which colours a rectangle of it holds.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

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
