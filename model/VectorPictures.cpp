/*
 * Connects imaging to the SVG code. useVectorPictures registers decodeSvg once; decodeSvg refuses
 * a picture whose shapes cover too much, before drawing it. A run then takes the file's bytes with
 * svgBytesOf, turns the selection into pixels with svgPartOf, and draws each output from the
 * vector with renderSvgOutput.
 */
#include "model/VectorPictures.h"

#include "imaging/ImageDecode.h"
#include "platform/Errors.h"
#include "vector/SvgRaster.h"
#include "vector/SvgRecord.h"

#include <mutex>

namespace {

// The pixels an SVG picture's shapes cover on it in all, each counted by its bounding box; 0 when
// its shapes cannot be recorded (its drawing then says what it says).
double coveredPixels(const QByteArray& bytes) {
  const TSvgArt read = readSvgArt(bytes);
  // Unreadable shapes count as 0, so renderSvgPicture decides and reports the problem itself.
  if (!read.Problem.isEmpty())
    return 0;
  const QRectF picture(0, 0, read.Art.Width, read.Art.Height);
  double covered = 0;
  for (const TVectorShape& shape : read.Art.Shapes) {
    // Each box is clipped to the picture. In a 100 x 100 picture, two shapes covering all of it
    // count 20000.
    const QRectF box = shape.Outline.controlPointRect().intersected(picture);
    covered += box.width() * box.height();
  }
  return covered;
}

TVectorDecoded decodeSvg(const QByteArray& bytes) {
  if (const double covered = coveredPixels(bytes); covered > MaxSvgCoveredPixels)
    return {{}, svgTooMuchWorkReason(covered)};
  const TSvgImage drawn = renderSvgPicture(bytes);
  return {drawn.Image, drawn.Problem};
}

}  // namespace

void useVectorPictures() {
  static std::once_flag registered;
  // call_once registers the decoder once, even for repeated or concurrent calls.
  std::call_once(registered, [] { setVectorPictureDecoder(decodeSvg); });
}

QByteArray svgBytesOf(const TKeptPicture& picture) {
  const QString fileName = picture.FileName();
  if (fileName.isEmpty() || !picture.IsVector())
    return {};
  const QByteArray bytes = vectorPictureBytes(fileName);
  // Checked after the read: bytes read from a file that then proves to be the one loaded are its.
  if (!picture.FileUnchanged())
    throw EPictureChanged(pictureChangedMessage(fileName));
  return bytes;
}

QRectF svgPartOf(const TKeptPicture& picture, const TRectF& zoomRect) {
  const double w = picture.Width(), h = picture.Height();
  // Fractions times the picture size: 0.25..0.75 of a 400 x 200 picture gives (100,50)-(300,150).
  return QRectF(QPointF(zoomRect.Left * w, zoomRect.Top * h), QPointF(zoomRect.Right * w, zoomRect.Bottom * h));
}

TBitmap renderSvgOutput(const QByteArray& svg, const QString& fileName, const QRectF& part, QSize outputSize) {
  const TSvgImage drawn = renderSvgPart(svg, part, outputSize);
  if (drawn.Image.isNull())
    throw EBitmapError(loadingBitmapFailedMessage(fileName, drawn.Problem));
  TBitmap bitmap;
  bitmap.Assign(drawn.Image);
  return bitmap;
}

TBitmap renderSvgOutput(const QByteArray& svg, const QString& fileName, const QRectF& part, QSize outputSize,
                        const TRenderLook& look) {
  TBitmap bitmap = renderSvgOutput(svg, fileName, part, outputSize);
  QImage& image = bitmap.Image();
  // The look is applied row by row, each scan line handed to finishRow as 32-bit pixels.
  for (int y = 0; y < image.height(); ++y)
    finishRow(reinterpret_cast<uint32_t*>(image.scanLine(y)), image.width(), look);
  return bitmap;
}

QString svgTooMuchWorkReason(double coveredPixels) {
  // Rounded to whole millions: 1.23e10 covered pixels reads as 12300.
  return QStringLiteral("The picture's shapes cover %1 million pixels in all, more than the %2 million that are "
                        "drawn for one picture.")
      .arg(qRound64(coveredPixels / 1e6))
      .arg(qRound64(MaxSvgCoveredPixels / 1e6));
}
