#pragma once

#include "imaging/Bitmap.h"
#include "imaging/KeptPicture.h"
#include "imaging/RenderImage.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

// SVG pictures in the frames and the run. Imaging decodes every picture a frame shows but draws no
// vectors (it stands beside vector/); the model joins the two: the decoder it registers draws an
// SVG file at its own size (vector/SvgRaster), so the frames, the previews, the check and the
// command line see it as any picture, and the run draws each PNG of such a picture from the vector
// at the output's own size rather than reducing the raster.

// The most pixels the shapes of an SVG picture may cover on it in all, each shape counted by its
// bounding box (so overlaps count again): past it the picture is refused before it is drawn, since
// drawing thousands of shapes each the size of an 8192 px picture would keep the program busy for
// minutes. An ordinary picture of 8192 x 8192 pixels may still stack 150 layers the size of it.
constexpr double MaxSvgCoveredPixels = 1e10;
// "The picture's shapes cover <n> million pixels in all, more than the 10000 million that are drawn
// for one picture."
QString svgTooMuchWorkReason(double coveredPixels);

// Registers the SVG decoder with imaging (setVectorPictureDecoder): the picture drawn at its size,
// refused first when its shapes cover more than MaxSvgCoveredPixels. The program's start-up, the
// command line's run, the groups' loading and the prefetch call it; calling it again does nothing.
void useVectorPictures();

// The SVG file's bytes of a picture loaded from one; empty for any other picture (one in memory
// among them). Raises EPictureChanged when the file is no longer the one loaded, so the bytes are
// always those of the picture the frame shows.
QByteArray svgBytesOf(const TKeptPicture& picture);

// The selection (fractions of the picture, ZoomRect) in the picture's pixels: the size the size
// rule gave the SVG, which is the kept picture's size.
QRectF svgPartOf(const TKeptPicture& picture, const TRectF& zoomRect);

// One output of an SVG picture: the part drawn from the vector at exactly outputSize pixels. A
// picture that cannot be drawn raises EBitmapError, "Loading bitmap failed (<file name>)." with the
// reason.
TBitmap renderSvgOutput(const QByteArray& svg, const QString& fileName, const QRectF& part, QSize outputSize);

// The same output finished with its look (TRenderLook), as the run writes it: what the preview
// window shows of an SVG picture.
TBitmap renderSvgOutput(const QByteArray& svg, const QString& fileName, const QRectF& part, QSize outputSize,
                        const TRenderLook& look);
