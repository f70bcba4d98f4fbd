/*
 * Builds the warning texts a group's picture, selection and traced drawables can earn, and
 * combines a group's warnings. groupWarnings reads the kept picture's opacity inside the
 * selection's fractions (ZoomRect) for the App Store transparency flag and, for alpha-only groups,
 * the plain-square share. It measures the selection in picture pixels against the largest output
 * for the enlargement warning. The trace warnings round their figures outward so they never read
 * as within the limit.
 */
#include "model/GroupWarnings.h"

#include "model/RatioGroup.h"

#include <cmath>

namespace {

const QString RoughTraceAdvice = QStringLiteral(", so it is rough; an SVG picture is drawn exactly.");
const QString TransparentPartsAdvice = QStringLiteral(": use a picture with transparent parts.");

}  // namespace

const QString TransparencyWarning =
    QStringLiteral("Transparent pixels: the App Store rejects iOS app icons with transparency.");

QString enlargedWarning(int selectedWidth, int selectedHeight, int outputWidth, int outputHeight) {
  return QStringLiteral("Enlarged: the selection is %1 x %2 pixels of the picture; the largest output is %3 x %4.")
      .arg(selectedWidth)
      .arg(selectedHeight)
      .arg(outputWidth)
      .arg(outputHeight);
}

QString plainSquareWarning(double opaqueShare) {
  const QString& advice = TransparentPartsAdvice;
  if (opaqueShare >= 1)
    return QStringLiteral("The notification icon will be a plain square") + advice;
  return QStringLiteral("The notification icon will be nearly a plain square (%1 % of the selection is opaque)")
             .arg(int(std::floor(opaqueShare * 100))) +
         advice;
}

QString roughColourTraceWarning(const QString& drawables, double difference) {
  // The small subtraction keeps a figure that is a tenth in all but rounding error from going up a
  // step: 14.21 becomes 14.3, while 14.2 stays 14.2.
  const double shown = std::ceil(difference * 10 - 1e-9) / 10;
  return QStringLiteral("%1: the trace differs from the picture by %2 on average (per channel, 0-255)")
             .arg(drawables, QString::number(shown, 'f', 1)) +
         RoughTraceAdvice;
}

QString roughSilhouetteWarning(const QString& drawables, double overlap) {
  // The small addition keeps a hundredth held just below itself from dropping a step: 0.9199
  // becomes 0.91, while 0.91 stays 0.91.
  const double shown = std::floor(overlap * 100 + 1e-9) / 100;
  return QStringLiteral("%1: the trace overlaps the picture's silhouette by %2 (1 is exact)")
             .arg(drawables, QString::number(shown, 'f', 2)) +
         RoughTraceAdvice;
}

QString plainSilhouetteWarning(const QString& drawables) {
  return drawables + QStringLiteral(" will be a plain rectangle") + TransparentPartsAdvice;
}

QSize largestOutput(const QList<QSize>& outputs) {
  QSize largest;
  // Areas are multiplied in 64 bits so that large sizes cannot overflow an int; on a tie the
  // earlier size is kept.
  for (const QSize& size : outputs)
    if (qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height())
      largest = size;
  return largest;
}

namespace {

// The selected region in source pixels against the largest output made from it.
QString enlargedWarningOf(const TRatioGroup& source, const QList<QSize>& outputs) {
  const QSize largest = largestOutput(outputs);
  if (largest.isEmpty() || source.Picture.IsEmpty() || source.SelectRect.IsEmpty())
    return {};
  const TRectF zoom = source.ZoomRect();
  const double w = (double(zoom.Right) - zoom.Left) * source.Picture.Width();
  const double h = (double(zoom.Bottom) - zoom.Top) * source.Picture.Height();
  // Written as a negation so that a NaN width or height also gives no warning. A selection with at
  // least the largest output's pixel count is not enlarged.
  if (!(std::isfinite(w) && std::isfinite(h) && w * h < double(largest.width()) * largest.height()))
    return {};
  // An SVG picture's files are drawn from its shapes at their own size: nothing is enlarged.
  if (source.Picture.IsVector())
    return {};
  return enlargedWarning(qRound(w), qRound(h), largest.width(), largest.height());
}

}  // namespace

TGroupWarnings groupWarnings(const TRatioGroup& source, const QList<QSize>& outputs, bool appIcons, bool alphaOnly) {
  TGroupWarnings warnings;
  const TKeptPicture& picture = source.Picture;
  const TRectF zoom = source.ZoomRect();
  warnings.Transparency = appIcons && picture.AnyTranslucentIn(zoom);
  // The opaque share is only asked for when there are outputs, a picture and a selection to read
  // it from.
  if (alphaOnly && !outputs.isEmpty() && !picture.IsEmpty() && !source.SelectRect.IsEmpty())
    if (const double opaque = picture.OpaqueShareIn(zoom); opaque >= PlainSquareOpaqueShare)
      warnings.PlainSquare = plainSquareWarning(opaque);
  warnings.Enlarged = enlargedWarningOf(source, outputs);
  return warnings;
}
