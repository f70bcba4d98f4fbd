#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

// An SVG picture drawn as pixels by our SVG drawing (the scan first, as for readSvgArt), at the
// size an output needs, so that small icons are drawn sharp rather than reduced from a large
// raster.
struct TSvgImage {
  QImage Image;     // premultiplied ARGB32, transparent where nothing is drawn; null on a problem
  QString Problem;
};

// The part of the picture given in its pixels (the size rule's picture), stretched onto an image
// of outputSize. The part must have an area and finite corners; outputSize must be 1 to
// MaxSvgSide pixels on each side, the limit of decoded pictures.
TSvgImage renderSvgPart(const QByteArray& bytes, const QRectF& partInPicturePixels, QSize outputSize);

// The whole picture at its size.
TSvgImage renderSvgPicture(const QByteArray& bytes);
