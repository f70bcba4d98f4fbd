/*
 * Works out an SVG picture's size in pixels, and the transform from the root's user units onto it,
 * from the root's width, height, viewBox and preserveAspectRatio strings. Each attribute is parsed
 * first: lengths into TLength, the view box into an optional rectangle. The first problem found,
 * checked in the order width, height, view box form, view box area, is returned alone with no
 * size. Otherwise sizeOf picks a size, fittedSize shrinks it to MaxSvgSide and roundedSide rounds
 * it. placement and a final stretch then map user units onto the rounded pixels, and a size or
 * transform that is not finite or not positive is refused as out of range.
 */
#include "vector/SvgGeometry.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The side of the square picture when neither a length nor a view box gives a size.
constexpr double DefaultSide = 1024;

// A width or height attribute: missing, in pixels, of a unit the file alone cannot size
// (percentages, em, ex), or not a length at all.
struct TLength {
  // Unknown covers percent, em and ex. Invalid covers text that is no length, a unit that is not
  // listed, and a negative or non-finite value.
  enum class TState { Missing, Pixels, Unknown, Invalid };
  TState State = TState::Missing;
  double Pixels = 0;

  bool Known() const { return State == TState::Pixels; }
};

const QString& numberPattern() {
  // A decimal with an optional sign, fraction and exponent, such as "-1.5e3" or ".5"; the length
  // and view box parsers both use it.
  static const QString pattern = QStringLiteral(R"([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)");
  return pattern;
}

// Pixels per unit at 96 px per inch; 0 for the relative units.
std::optional<double> pixelsPerUnit(const QString& unit) {
  // Units are looked up after lowercasing, so "PX" and "Q" match. No unit counts as px, and a unit
  // that is not listed gives nullopt.
  static const QList<std::pair<QString, double>> units = {
      {QString(), 1},         {QStringLiteral("px"), 1},        {QStringLiteral("in"), 96},
      {QStringLiteral("cm"), 96 / 2.54}, {QStringLiteral("mm"), 96 / 25.4}, {QStringLiteral("q"), 96 / 101.6},
      {QStringLiteral("pt"), 96.0 / 72}, {QStringLiteral("pc"), 16},       {QStringLiteral("%"), 0},
      {QStringLiteral("em"), 0},         {QStringLiteral("ex"), 0}};
  for (const auto& [name, factor] : units)
    if (name == unit)
      return factor;
  return std::nullopt;
}

TLength parseLength(QStringView text) {
  if (text.trimmed().isEmpty())
    return {};
  // Spaces are allowed around the number and the unit; the unit may be empty, letters, or a
  // percent sign.
  static const QRegularExpression length(QStringLiteral(R"(^\s*(%1)\s*([A-Za-z%]*)\s*$)").arg(numberPattern()));
  const QRegularExpressionMatch match = length.match(text);
  if (!match.hasMatch())
    return {TLength::TState::Invalid};
  const double value = match.captured(1).toDouble();
  const std::optional<double> factor = pixelsPerUnit(match.captured(2).toLower());
  // Zero passes here as 0 pixels; lengthProblem refuses it later.
  if (!factor || value < 0 || !std::isfinite(value))
    return {TLength::TState::Invalid};
  if (*factor == 0)
    return {TLength::TState::Unknown};
  return {TLength::TState::Pixels, value * *factor};
}

// The view box's four numbers; nullopt when the attribute is missing, an empty rectangle when it
// is not four numbers.
std::optional<QRectF> parseViewBox(QStringView text, bool& valid) {
  valid = true;
  if (text.trimmed().isEmpty())
    return std::nullopt;
  static const QRegularExpression separator(QStringLiteral(R"([\s,]+)"));
  static const QRegularExpression number(QStringLiteral("^%1$").arg(numberPattern()));
  // Parts split on runs of whitespace and commas, and any part that is not a number is dropped. So
  // "0 0 a 10" has four parts but only three values, and is refused.
  const QStringList parts = text.trimmed().toString().split(separator);
  std::vector<double> values;
  for (const QString& part : parts)
    if (number.match(part).hasMatch() && std::isfinite(part.toDouble()))
      values.push_back(part.toDouble());
  // A wrong count also makes valid false, while a missing attribute keeps it true and gives
  // nullopt.
  valid = parts.size() == 4 && values.size() == 4;
  if (!valid)
    return QRectF();
  return QRectF(values[0], values[1], values[2], values[3]);
}

// preserveAspectRatio: where the view box goes on each axis (0 min, 0.5 mid, 1 max), whether it
// covers the picture (slice) rather than fits in it (meet), and "none".
struct TAspect {
  bool None = false;
  double AlignX = 0.5;
  double AlignY = 0.5;
  bool Slice = false;
};

double alignOf(QStringView word) {
  if (word == u"Min")
    return 0;
  if (word == u"Max")
    return 1;
  return 0.5;
}

TAspect parseAspect(QStringView text) {
  // The match is case-sensitive. "defer" is accepted and ignored, and anything that cannot be read
  // returns the default xMidYMid meet.
  static const QRegularExpression aspect(
      QStringLiteral(R"(^\s*(?:defer\s+)?(?:(none)|x(Min|Mid|Max)Y(Min|Mid|Max))(?:\s+(meet|slice))?\s*$)"));
  const QRegularExpressionMatch match = aspect.match(text);
  if (!match.hasMatch())
    return {};
  TAspect result;
  // With "none" the alignment stays at 0.5, but placement then stretches the box exactly, so there
  // is no space left for the alignment to share.
  result.None = match.hasCaptured(1);
  if (!result.None) {
    result.AlignX = alignOf(match.capturedView(2));
    result.AlignY = alignOf(match.capturedView(3));
  }
  result.Slice = match.capturedView(4) == u"slice";
  return result;
}

QString lengthProblem(const char* which, QStringView text, const TLength& length) {
  if (length.State == TLength::TState::Invalid)
    return QStringLiteral("The picture's %1 \"%2\" is not a length.").arg(QLatin1String(which), text.trimmed());
  if (length.Known() && length.Pixels <= 0)
    return QStringLiteral("The picture's %1 is 0, so it shows nothing.").arg(QLatin1String(which));
  // Missing and unknown lengths raise no problem; the size rule works around them.
  return {};
}

// The picture's size before rounding, by the size rule's cases.
QSizeF sizeOf(const TLength& width, const TLength& height, const std::optional<QRectF>& viewBox) {
  // For example, a width of 300 with a 400 x 200 view box and no height gives 300 x 150.
  if (width.Known() && height.Known())
    return {width.Pixels, height.Pixels};
  if (viewBox && width.Known())
    return {width.Pixels, width.Pixels * viewBox->height() / viewBox->width()};
  if (viewBox && height.Known())
    return {height.Pixels * viewBox->width() / viewBox->height(), height.Pixels};
  if (viewBox)
    return viewBox->size();
  if (width.Known())
    return {width.Pixels, width.Pixels};
  if (height.Known())
    return {height.Pixels, height.Pixels};
  return {DefaultSide, DefaultSide};
}

// The side is capped at MaxSvgSide first, halves round up through floor(x + 0.5), and the result
// is never below 1.
int roundedSide(double side) { return std::max(1, int(std::floor(std::min(side, double(MaxSvgSide)) + 0.5))); }

QSizeF fittedSize(QSizeF size) {
  const double longer = std::max(size.width(), size.height());
  // Both sides shrink by the same factor, so the ratio is kept: 16384 x 4096 becomes 8192 x 2048.
  return longer > MaxSvgSide ? size * (MaxSvgSide / longer) : size;
}

// The view box placed on the picture's exact size.
QTransform placement(const QRectF& viewBox, QSizeF picture, const TAspect& aspect) {
  // For example, with xMidYMid meet, a 0 0 100 50 view box on 200 x 200 gives scales 2 and 4. Both
  // become 2, and top = (200 − 50 × 2) × 0.5 = 50 centres the box vertically.
  double scaleX = picture.width() / viewBox.width();
  double scaleY = picture.height() / viewBox.height();
  if (!aspect.None)
    scaleX = scaleY = aspect.Slice ? std::max(scaleX, scaleY) : std::min(scaleX, scaleY);
  const double left = (picture.width() - viewBox.width() * scaleX) * aspect.AlignX;
  const double top = (picture.height() - viewBox.height() * scaleY) * aspect.AlignY;
  // The view box's origin is scaled with everything else, so it lands at left, top.
  return QTransform(scaleX, 0, 0, scaleY, left - viewBox.x() * scaleX, top - viewBox.y() * scaleY);
}

bool finite(const QTransform& transform) {
  // Besides finite entries, both scales must be positive, so flipped or collapsed placements are
  // refused.
  return std::isfinite(transform.m11()) && std::isfinite(transform.m22()) && std::isfinite(transform.dx()) &&
         std::isfinite(transform.dy()) && transform.m11() > 0 && transform.m22() > 0;
}

TSvgGeometry outOfRange(TSvgGeometry geometry) {
  geometry.Problem = QStringLiteral("The picture's size and view box are out of range.");
  geometry.Size = QSize();
  return geometry;
}

}  // namespace

TSvgGeometry svgGeometry(QStringView width, QStringView height, QStringView viewBox,
                         QStringView preserveAspectRatio) {
  TSvgGeometry geometry;
  const TLength w = parseLength(width);
  const TLength h = parseLength(height);
  bool viewBoxValid = true;
  const std::optional<QRectF> box = parseViewBox(viewBox, viewBoxValid);
  geometry.Problem = lengthProblem("width", width, w);
  if (geometry.Problem.isEmpty())
    geometry.Problem = lengthProblem("height", height, h);
  if (geometry.Problem.isEmpty() && !viewBoxValid)
    geometry.Problem = QStringLiteral("The picture's view box \"%1\" is not four numbers.").arg(viewBox.trimmed());
  if (geometry.Problem.isEmpty() && box && (box->width() <= 0 || box->height() <= 0))
    geometry.Problem = QStringLiteral("The picture's view box \"%1\" has no area, so it shows nothing.")
                           .arg(viewBox.trimmed());
  if (!geometry.Problem.isEmpty())
    return geometry;
  const QSizeF size = sizeOf(w, h, box);
  // A size that overflowed, or has no area, is refused before rounding.
  if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.isEmpty())
    return outOfRange(geometry);
  const QSizeF fitted = fittedSize(size);
  geometry.Size = QSize(roundedSide(fitted.width()), roundedSide(fitted.height()));
  // Without a view box the user area is the unfitted size, and placement with None stretches it
  // onto the fitted one.
  geometry.ViewBox = box.value_or(QRectF(QPointF(0, 0), size));
  // The stretch makes up for rounding: a fitted 100.4 x 50 rounds to 100 x 50, so x is scaled by
  // 100 / 100.4.
  geometry.ToPicture = placement(geometry.ViewBox, fitted, box ? parseAspect(preserveAspectRatio) : TAspect{true}) *
                       QTransform::fromScale(geometry.Size.width() / fitted.width(),
                                             geometry.Size.height() / fitted.height());
  if (!finite(geometry.ToPicture))
    return outOfRange(geometry);
  return geometry;
}
