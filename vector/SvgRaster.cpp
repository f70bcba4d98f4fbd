/*
 * Draws an SVG picture into pixels with drawSvg on a transparent premultiplied image, mapping a
 * chosen part of the picture onto the output size. renderSvgPart checks the part and size before
 * it loads anything. renderDocument reports the document's scan problem first, checks the part and
 * size, draws, and turns a failed image allocation into a memory message. Each result is an image
 * with an empty Problem or a null image with a message.
 */
#include "vector/SvgRaster.h"

#include "vector/SvgLoad.h"

#include <QPainter>

#include <cmath>

namespace {

QString sizeProblem(const QRectF& part, QSize outputSize) {
  if (outputSize.width() < 1 || outputSize.height() < 1 || outputSize.width() > MaxSvgSide ||
      outputSize.height() > MaxSvgSide)
    return QStringLiteral("An image of %1 x %2 pixels cannot be drawn: each side must be 1 to %3 pixels.")
        .arg(outputSize.width())
        .arg(outputSize.height())
        .arg(MaxSvgSide);
  // Finiteness is checked first because a NaN width would pass the "no area" test that follows.
  const double corners[] = {part.left(), part.top(), part.right(), part.bottom()};
  for (double corner : corners)
    if (!std::isfinite(corner))
      return QStringLiteral("The part of the picture to draw is out of range.");
  if (part.width() <= 0 || part.height() <= 0)
    return QStringLiteral("The part of the picture to draw has no area.");
  return {};
}

QImage drawPart(const TSvgDocument& document, const QRectF& part, QSize outputSize) {
  QImage image(outputSize, QImage::Format_ARGB32_Premultiplied);
  // A null image here means the allocation failed; renderDocument reports it.
  if (image.isNull())
    return image;
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
  // Scaling first, then translating in the scaled space, brings the part's top-left to the image
  // origin. A part (10, 10, 20 x 20) drawn at 40 x 40 scales by 2, and (10, 10) lands on (0, 0).
  painter.scale(outputSize.width() / part.width(), outputSize.height() / part.height());
  painter.translate(-part.topLeft());
  drawSvg(painter, document);
  return image;
}

TSvgImage renderDocument(const TSvgDocument& document, const QRectF& part, QSize outputSize) {
  if (!document.Scan.Problem.isEmpty())
    return {QImage(), document.Scan.Problem};
  const QString problem = sizeProblem(part, outputSize);
  if (!problem.isEmpty())
    return {QImage(), problem};
  QImage image = drawPart(document, part, outputSize);
  if (image.isNull())
    return {QImage(), QStringLiteral("There is not enough memory for an image of %1 x %2 pixels.")
                          .arg(outputSize.width())
                          .arg(outputSize.height())};
  return {std::move(image), QString()};
}

}  // namespace

TSvgImage renderSvgPart(const QByteArray& bytes, const QRectF& partInPicturePixels, QSize outputSize) {
  // Checked before loading so that bad arguments never parse the bytes. renderDocument repeats the
  // check for the whole-picture path.
  const QString problem = sizeProblem(partInPicturePixels, outputSize);
  if (!problem.isEmpty())
    return {QImage(), problem};
  return renderDocument(loadSvg(bytes), partInPicturePixels, outputSize);
}

TSvgImage renderSvgPicture(const QByteArray& bytes) {
  const TSvgDocument document = loadSvg(bytes);
  const QSize size = document.Scan.Size;
  // One picture pixel to one image pixel; an empty scanned size is reported by sizeProblem.
  return renderDocument(document, QRectF(QPointF(0, 0), QSizeF(size)), size);
}
