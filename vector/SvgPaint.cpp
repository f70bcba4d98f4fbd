/*
 * Turns a Qt brush, as the painter holds it for one shape, into a vector paint placed in picture
 * pixels, or into a refusal message. paintOf sorts brushes by style. Gradients go through
 * gradientPaint, which refuses kinds that cannot be held and builds the transform from the
 * gradient's own coordinates to the picture for its coordinate mode. It then hands that transform
 * to linear or radial, which map the geometry, copy the stops and set Paints only when some stop
 * is not fully transparent. A result with Paints false and an empty Problem means draw nothing; a
 * nonempty Problem is a refusal.
 */
#include "vector/SvgPaint.h"

#include <QBrush>
#include <QGradient>

#include <cmath>
#include <optional>

namespace {

// Callers tell a refusal from "nothing to draw" only by the nonempty Problem, since Paints is
// false in both.
TPaintOf refused(const QString& what) { return {false, {}, cannotHoldMessage(what)}; }

TPaintOf solid(const QColor& color) {
  TPaintOf result;
  // A fully transparent colour still fills in the paint but is marked as drawing nothing.
  result.Paints = color.alpha() > 0;
  result.Paint.Kind = TVectorPaint::TKind::Solid;
  result.Paint.Color = color;
  return result;
}

// Where the gradient's own coordinates land in the picture; nullopt when its box has no area.
std::optional<QTransform> gradientToPicture(const QGradient& gradient, const QTransform& brush,
                                            const QTransform& userToPicture, const QRectF& box, QSize device) {
  const QRectF area = gradient.coordinateMode() == QGradient::StretchToDeviceMode
                          ? QRectF(QPointF(0, 0), QSizeF(device))
                          : box;
  // Maps the unit square onto area. For a box (10, 20, 100 x 50), the point (0.5, 0.5) lands on
  // (60, 45).
  const QTransform onArea(area.width(), 0, 0, area.height(), area.x(), area.y());
  // QTransform products apply left to right. In object mode the brush transform acts inside the
  // unit square before the box stretch; in bounding mode it acts after it; in stretch-to-device
  // mode the result is already in device pixels, so the painter's transform is not added.
  switch (gradient.coordinateMode()) {
  case QGradient::LogicalMode:
    return brush * userToPicture;
  case QGradient::ObjectMode:
    if (area.width() <= 0 || area.height() <= 0)
      return std::nullopt;
    return brush * onArea * userToPicture;
  case QGradient::ObjectBoundingMode:
    if (area.width() <= 0 || area.height() <= 0)
      return std::nullopt;
    return onArea * brush * userToPicture;
  case QGradient::StretchToDeviceMode:
    return onArea * brush;
  }
  // Reached only for a coordinate mode outside the four handled above.
  return std::nullopt;
}

bool usable(const QTransform& transform) {
  const double values[] = {transform.m11(), transform.m12(), transform.m21(),
                           transform.m22(), transform.dx(),  transform.dy()};
  for (double value : values)
    if (!std::isfinite(value))
      return false;
  // linear() divides by the determinant, so its reciprocal must also be finite, not just nonzero.
  return transform.isAffine() && transform.determinant() != 0 && std::isfinite(1 / transform.determinant());
}

// The linear part's largest and smallest stretch (its singular values).
std::pair<double, double> stretches(const QTransform& t) {
  // Splits the linear part into a rotation-like part (e, h) and a reflection-like part (f, g). For
  // a scale of (2, 3): e = 2.5, f = -0.5, g = h = 0, so q = 2.5, r = 0.5 and the result is (3, 2).
  const double e = (t.m11() + t.m22()) / 2, f = (t.m11() - t.m22()) / 2;
  const double g = (t.m12() + t.m21()) / 2, h = (t.m12() - t.m21()) / 2;
  const double q = std::hypot(e, h), r = std::hypot(f, g);
  return {q + r, std::abs(q - r)};
}

void copyStops(const QGradient& gradient, TVectorPaint& paint) {
  for (const QGradientStop& stop : gradient.stops())
    paint.Stops.push_back({stop.first, stop.second});
}

// A paint without stops has nothing opaque.
bool anyOpaque(const TVectorPaint& paint) {
  for (const TGradientStop& stop : paint.Stops)
    if (stop.Color.alpha() > 0)
      return true;
  return false;
}

TPaintOf linear(const QLinearGradient& gradient, const QTransform& t) {
  const QPointF along = gradient.finalStop() - gradient.start();
  const double length2 = QPointF::dotProduct(along, along);
  if (length2 == 0)
    return solid(gradient.stops().constLast().second);
  // The gradient's value at a picture point q is (q - start') . n with n = A^-T along / |along|^2
  // (A the linear part of t); the end that gives the same values is start' + n / |n|^2.
  const double det = t.determinant();
  // The inverse transpose of A, written out with its adjugate. For a scale of (2, 1) and a
  // gradient from (0, 0) to (10, 0): along = (10, 0), det = 2 and n = (0.05, 0), so the end
  // becomes (0, 0) + (0.05, 0) / 0.0025 = (20, 0).
  const QPointF n((t.m22() * along.x() - t.m12() * along.y()) / det / length2,
                  (-t.m21() * along.x() + t.m11() * along.y()) / det / length2);
  TPaintOf result;
  result.Paint.Kind = TVectorPaint::TKind::Linear;
  result.Paint.Start = t.map(gradient.start());
  // This puts the end where (q - start') . n reaches 1, that is, the last stop.
  result.Paint.End = result.Paint.Start + n / QPointF::dotProduct(n, n);
  copyStops(gradient, result.Paint);
  result.Paints = anyOpaque(result.Paint);
  return result;
}

TPaintOf radial(const QRadialGradient& gradient, const QTransform& t) {
  const double radius = gradient.centerRadius();
  const QPointF offset = gradient.focalPoint() - gradient.center();
  // The tolerance grows with the radius, so tiny offsets left by number parsing do not cause a
  // refusal.
  if (std::hypot(offset.x(), offset.y()) > 1e-9 * (radius + 1))
    return refused(QStringLiteral("a radial gradient whose focal point is not its centre (fx, fy)"));
  if (gradient.focalRadius() > 1e-9 * (radius + 1))
    return refused(QStringLiteral("a radial gradient with a focal radius (fr)"));
  if (radius <= 0)
    return solid(gradient.stops().constLast().second);
  const auto [longest, shortest] = stretches(t);
  // Stretches of (1.02, 1) exceed the tolerance and are refused; (1.005, 1) are kept.
  if (longest > shortest * (1 + RadialStretchTolerance))
    return refused(QStringLiteral("a radial gradient stretched into an ellipse (by a transform, or by box units "
                                  "on a shape that is not square)"));
  TPaintOf result;
  result.Paint.Kind = TVectorPaint::TKind::Radial;
  result.Paint.Start = t.map(gradient.center());
  // The geometric mean of the stretches keeps the area: an ellipse with radii r·a and r·b has the
  // same area as a circle of radius r·sqrt(ab).
  result.Paint.Radius = radius * std::sqrt(longest * shortest);
  copyStops(gradient, result.Paint);
  result.Paints = anyOpaque(result.Paint);
  return result;
}

TPaintOf gradientPaint(const QBrush& brush, const QTransform& userToPicture, const QRectF& box, QSize device) {
  const QGradient& gradient = *brush.gradient();
  if (gradient.type() == QGradient::ConicalGradient)
    return refused(QStringLiteral("a conical gradient"));
  if (gradient.spread() != QGradient::PadSpread)
    return refused(QStringLiteral("a gradient that repeats or reflects (spreadMethod)"));
  const std::optional<QTransform> t = gradientToPicture(gradient, brush.transform(), userToPicture, box, device);
  // A box without area, or a transform that cannot be inverted, gives an empty result that paints
  // nothing without a refusal.
  if (!t || !usable(*t))
    return {};
  if (gradient.type() == QGradient::LinearGradient)
    return linear(static_cast<const QLinearGradient&>(gradient), *t);
  if (gradient.type() == QGradient::RadialGradient)
    return radial(static_cast<const QRadialGradient&>(gradient), *t);
  return {};
}

}  // namespace

QString cannotHoldMessage(const QString& what) {
  return QStringLiteral("The picture uses %1, which an Android vector drawable cannot hold.").arg(what);
}

TPaintOf paintOf(const QBrush& brush, const QTransform& userToPicture, const QRectF& box, QSize device) {
  switch (brush.style()) {
  case Qt::NoBrush:
    return {};
  case Qt::SolidPattern:
    return solid(brush.color());
  case Qt::LinearGradientPattern:
  case Qt::RadialGradientPattern:
  case Qt::ConicalGradientPattern:
    return gradientPaint(brush, userToPicture, box, device);
  case Qt::TexturePattern:
    return refused(QStringLiteral("a pattern fill"));
  default:
    // Every remaining style (the dense and line-hatch patterns) is refused here.
    return refused(QStringLiteral("a hatched fill"));
  }
}
