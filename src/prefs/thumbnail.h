#pragma once

// The thumbnail of the Properties sheet: loading a picture of any of the
// list's types into a small image, and the geometry and frame it is drawn
// with. No widgets.

#include <QImage>
#include <QRect>
#include <QString>

#include <string>

class QPainter;
class QPalette;

struct Thumbnail {
    bool loaded = false;
    // The picture's own size.
    int width = 0;
    int height = 0;
    // The picture already fitted to the frame it was loaded for.
    QImage image;
};

struct ThumbnailLoad {
    Thumbnail thumbnail;
    // "Unable to convert JPEG image" and the like; empty unless a
    // conversion failed.
    QString conversionError;
};

// Loads the picture at `path` of list type `imageType` for a frame of
// `frame` pixels. JPEG, GIF and PNG files are converted into a BMP file of
// their own in the temporary folder first (prefix "cwp", created
// exclusively, removed before this returns); any other type is read as a
// BMP file itself, which is never touched.
// Transparent pixels are shown over background (0x00RRGGBB), the entry's
// colour.
ThumbnailLoad LoadThumbnail(const std::string& path, int imageType, int jpegMode, QSize frame,
                            uint32_t background = 0x1f7fff);

// Where a wi x hi picture is drawn in r: 1:1 at r's corner when it fits,
// else shrunk to r's width or height keeping its proportions (integer
// arithmetic, never enlarged).
QRect FitThumbnail(int wi, int hi, const QRect& r);

// The two-pixel sunken frame drawn around rectangle d.
void DrawSunkenBorder(QPainter& p, const QRect& d, const QPalette& palette);
// The red crossed box with "Thumbnail\nunavailable" inside r (sunken border
// included).
void DrawThumbnailUnavailable(QPainter& p, const QRect& r, const QPalette& palette);
