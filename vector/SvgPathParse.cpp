/*
 * Reads SVG path data into a QPainterPath. TPathReader takes command letters and numbers from a
 * TSvgNumbers cursor and keeps the current point, the subpath start and the last cubic and
 * quadratic control points. Read chooses each command, either the letter read or the repeated
 * previous one. command runs it through segment, then drops any smooth-curve control the next
 * command cannot reuse. Quadratic curves become cubic ones in quadTo. Arcs go to addSvgArc, which
 * finds the centre form with arcCentre and splits the sweep into cubic pieces. svgPolyline reads
 * plain coordinate pairs with the same number cursor.
 */
#include "vector/SvgPathParse.h"

#include "vector/SvgValues.h"

#include <cmath>
#include <optional>

namespace {

constexpr double Pi = 3.14159265358979323846;

// The state of a path being read: the current point, the start of the subpath, and the control
// point the last curve left for a smooth one (S after C or S, T after Q or T).
class TPathReader {
public:
  explicit TPathReader(QStringView data) : FNumbers(data) {}
  QPainterPath Read();

private:
  bool command(QChar letter);
  bool segment(QChar upper, bool relative);
  bool moveLine(QChar upper, bool relative);
  bool cubic(QChar upper, bool relative);
  bool quadratic(QChar upper, bool relative);
  bool arc(bool relative);
  std::optional<QPointF> point(bool relative);
  void quadTo(QPointF control, QPointF to);

  TSvgNumbers FNumbers;
  QPainterPath FPath;
  QPointF FCurrent, FStart;
  // Second control point of the last C or S, and control of the last Q or T, kept for the
  // reflection made by S and T.
  std::optional<QPointF> FCubicControl, FQuadControl;
};

QPainterPath TPathReader::Read() {
  QChar last;
  while (!FNumbers.AtEnd()) {
    QChar next = FNumbers.Peek();
    const bool letter = next.isLetter();
    if (letter)
      FNumbers.Skip();
    else if (last.isNull() || last.toUpper() == u'Z')
      break;
    else
      next = last.toUpper() == u'M' ? (last == u'M' ? QChar(u'L') : QChar(u'l')) : last;
    // A path whose first command is not a move stops here and stays empty.
    if (FPath.elementCount() == 0 && next.toUpper() != u'M')
      break;
    // A failed command ends the reading and keeps everything drawn before it.
    if (!command(next))
      break;
    // The letter is stored in its own case, so a repeated relative command stays relative.
    last = next;
  }
  return FPath;
}

bool TPathReader::command(QChar letter) {
  const QChar upper = letter.toUpper();
  const bool relative = letter != upper;
  // The controls are cleared only after segment runs, so S and T can still read the control left
  // by the command before them.
  const bool ok = segment(upper, relative);
  if (upper != u'C' && upper != u'S')
    FCubicControl.reset();
  if (upper != u'Q' && upper != u'T')
    FQuadControl.reset();
  return ok;
}

bool TPathReader::segment(QChar upper, bool relative) {
  switch (upper.unicode()) {
  case u'M':
  case u'L':
  case u'H':
  case u'V':
    return moveLine(upper, relative);
  case u'C':
  case u'S':
    return cubic(upper, relative);
  case u'Q':
  case u'T':
    return quadratic(upper, relative);
  case u'A':
    return arc(relative);
  case u'Z':
    FPath.closeSubpath();
    // A following relative command is measured from the subpath start.
    FCurrent = FStart;
    return true;
  default:
    return false;
  }
}

std::optional<QPointF> TPathReader::point(bool relative) {
  const std::optional<double> x = FNumbers.Number();
  const std::optional<double> y = x ? FNumbers.Number() : std::nullopt;
  if (!y)
    return std::nullopt;
  // Every point of one command is relative to the current point before that command, because
  // FCurrent changes only when the command ends.
  return relative ? FCurrent + QPointF(*x, *y) : QPointF(*x, *y);
}

bool TPathReader::moveLine(QChar upper, bool relative) {
  std::optional<QPointF> to;
  if (upper == u'H' || upper == u'V') {
    const std::optional<double> value = FNumbers.Number();
    if (!value)
      return false;
    // With the current point at (5, 7), "h3" goes to (8, 7) and "V3" goes to (5, 3).
    const double base = relative ? (upper == u'H' ? FCurrent.x() : FCurrent.y()) : 0;
    to = upper == u'H' ? QPointF(base + *value, FCurrent.y()) : QPointF(FCurrent.x(), base + *value);
  } else {
    to = point(relative);
  }
  if (!to)
    return false;
  if (upper == u'M') {
    FPath.moveTo(*to);
    // Remembered so Z can return here.
    FStart = *to;
  } else {
    FPath.lineTo(*to);
  }
  FCurrent = *to;
  return true;
}

bool TPathReader::cubic(QChar upper, bool relative) {
  std::optional<QPointF> first;
  if (upper == u'C')
    first = point(relative);
  else
    first = FCubicControl ? 2 * FCurrent - *FCubicControl : FCurrent;
  const std::optional<QPointF> second = first ? point(relative) : std::nullopt;
  const std::optional<QPointF> to = second ? point(relative) : std::nullopt;
  if (!to)
    return false;
  FPath.cubicTo(*first, *second, *to);
  FCubicControl = *second;
  FCurrent = *to;
  return true;
}

void TPathReader::quadTo(QPointF control, QPointF to) {
  // Each cubic control sits two thirds of the way from an end toward the quadratic control. From
  // (0, 0) with control (3, 3) to (6, 0), this gives (2, 2) and (4, 2).
  FPath.cubicTo(FCurrent + 2.0 / 3 * (control - FCurrent), to + 2.0 / 3 * (control - to), to);
  FQuadControl = control;
  FCurrent = to;
}

bool TPathReader::quadratic(QChar upper, bool relative) {
  std::optional<QPointF> control;
  if (upper == u'Q')
    control = point(relative);
  else
    control = FQuadControl ? 2 * FCurrent - *FQuadControl : FCurrent;
  const std::optional<QPointF> to = control ? point(relative) : std::nullopt;
  if (!to)
    return false;
  quadTo(*control, *to);
  return true;
}

bool TPathReader::arc(bool relative) {
  const std::optional<double> rx = FNumbers.Number();
  const std::optional<double> ry = rx ? FNumbers.Number() : std::nullopt;
  const std::optional<double> angle = ry ? FNumbers.Number() : std::nullopt;
  const std::optional<bool> large = angle ? FNumbers.Flag() : std::nullopt;
  const std::optional<bool> sweep = large ? FNumbers.Flag() : std::nullopt;
  const std::optional<QPointF> to = sweep ? point(relative) : std::nullopt;
  if (!to)
    return false;
  addSvgArc(FPath, FCurrent, *rx, *ry, *angle, *large, *sweep, *to);
  // The current point becomes the exact endpoint, whatever the arc's curves end on.
  FCurrent = *to;
  return true;
}

double angleBetween(QPointF u, QPointF v) {
  // The signed angle from u to v, in (-pi, pi], taken from atan2 of their cross and dot products.
  return std::atan2(u.x() * v.y() - u.y() * v.x(), u.x() * v.x() + u.y() * v.y());
}

// The arc's centre parametrisation (SVG's implementation notes, F.6.5), the radii scaled up when
// they cannot reach from one end to the other.
struct TArcCentre {
  QPointF Centre;
  double Rx, Ry, Start, Sweep;
};

TArcCentre arcCentre(QPointF from, double rx, double ry, double cosA, double sinA, bool large, bool sweep,
                     QPointF to) {
  const QPointF half = (from - to) / 2;
  // The half chord, rotated by minus the arc's angle into the ellipse's own axes.
  const QPointF p(cosA * half.x() + sinA * half.y(), -sinA * half.x() + cosA * half.y());
  const double lambda = (p.x() * p.x()) / (rx * rx) + (p.y() * p.y()) / (ry * ry);
  // lambda above 1 means the radii cannot span the chord. Scaling by sqrt(lambda) makes them just
  // reach: with radii 1 from (0, 0) to (4, 0), p = (2, 0), lambda = 4 and the radii become 2.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * p.y() * p.y() - ry * ry * p.x() * p.x();
  const double den = rx * rx * p.y() * p.y() + ry * ry * p.x() * p.x();
  // Clamped at 0 because num can dip below zero from rounding after scaling; den is 0 only when p
  // is zero.
  double factor = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // The sign picks which of the two possible centres the flags ask for.
  if (large == sweep)
    factor = -factor;
  const QPointF c(factor * rx * p.y() / ry, -factor * ry * p.x() / rx);
  const QPointF mid = (from + to) / 2;
  const QPointF centre(cosA * c.x() - sinA * c.y() + mid.x(), sinA * c.x() + cosA * c.y() + mid.y());
  const QPointF u((p.x() - c.x()) / rx, (p.y() - c.y()) / ry);
  const QPointF v((-p.x() - c.x()) / rx, (-p.y() - c.y()) / ry);
  double delta = angleBetween(u, v);
  // A sweep flag of 0 needs a decreasing angle and 1 an increasing one. A computed pi/2 with flag
  // 0 becomes -3pi/2.
  if (!sweep && delta > 0)
    delta -= 2 * Pi;
  else if (sweep && delta < 0)
    delta += 2 * Pi;
  return {centre, rx, ry, angleBetween(QPointF(1, 0), u), delta};
}

}  // namespace

void addSvgArc(QPainterPath& path, QPointF from, double rx, double ry, double angle, bool large, bool sweep,
               QPointF to) {
  // Identical ends add nothing, not even a line.
  if (from == to)
    return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry)) {
    path.lineTo(to);
    return;
  }
  const double cosA = std::cos(angle * Pi / 180), sinA = std::sin(angle * Pi / 180);
  const TArcCentre arc = arcCentre(from, rx, ry, cosA, sinA, large, sweep, to);
  // Non-finite angles from extreme input fall back to a straight line.
  if (!std::isfinite(arc.Sweep) || !std::isfinite(arc.Start)) {
    path.lineTo(to);
    return;
  }
  // Pieces of at most a quarter turn. A sweep of 3pi/4 gives ceil(1.5) = 2 pieces of 3pi/8; the
  // small subtraction keeps an exact quarter turn from rounding up to two pieces.
  const int pieces = std::max(1, int(std::ceil(std::abs(arc.Sweep) / (Pi / 2) - 1e-9)));
  const double step = arc.Sweep / pieces;
  // The usual cubic control length for a circular arc of this step; for a quarter turn it is about
  // 0.5523.
  const double k = 4.0 / 3 * std::tan(step / 4);
  // Maps a point of the unit circle onto the ellipse: scaled by the radii, rotated by the angle
  // and moved to the centre.
  const auto at = [&](double dx, double dy) {
    const double x = arc.Rx * dx, y = arc.Ry * dy;
    return arc.Centre + QPointF(cosA * x - sinA * y, sinA * x + cosA * y);
  };
  for (int i = 0; i < pieces; ++i) {
    const double a0 = arc.Start + i * step, a1 = a0 + step;
    // Controls lie along the tangent (-sin, cos): forward from the piece's start and backward from
    // its end.
    const QPointF c1 = at(std::cos(a0) - k * std::sin(a0), std::sin(a0) + k * std::cos(a0));
    const QPointF c2 = at(std::cos(a1) + k * std::sin(a1), std::sin(a1) - k * std::cos(a1));
    // The last piece ends exactly on `to`, so trigonometric rounding does not move where the next
    // command starts.
    const QPointF end = i + 1 == pieces ? to : at(std::cos(a1), std::sin(a1));
    path.cubicTo(c1, c2, end);
  }
}

QPainterPath svgPath(QStringView data) { return TPathReader(data).Read(); }

QPainterPath svgPolyline(QStringView points, bool closed) {
  TSvgNumbers numbers(points);
  QPainterPath path;
  while (!numbers.AtEnd()) {
    const std::optional<double> x = numbers.Number();
    const std::optional<double> y = x ? numbers.Number() : std::nullopt;
    // A missing y, including an odd last number, ends the reading.
    if (!y)
      break;
    if (path.elementCount() == 0)
      path.moveTo(*x, *y);
    else
      path.lineTo(*x, *y);
  }
  // Only a polygon that read at least one point is closed.
  if (closed && path.elementCount() > 0)
    path.closeSubpath();
  return path;
}
