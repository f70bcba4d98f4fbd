/*
 * Turns a paint into a Qt brush and draws an art's shapes with it in order, antialiased and
 * without a pen. A shape's opacity multiplies every colour's alpha, including each gradient
 * stop's.
 */
#include "vector/VectorArt.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {

QColor withOpacity(QColor color, double opacity) {
  // The alphas multiply: a colour at alpha 0.5 with opacity 0.5 is drawn at 0.25.
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

void setStops(QGradient& gradient, const TVectorPaint& paint, double opacity) {
  QGradientStops stops;
  for (const TGradientStop& stop : paint.Stops)
    stops.append({stop.Offset, withOpacity(stop.Color, opacity)});
  gradient.setStops(stops);
  gradient.setSpread(QGradient::PadSpread);
  // Colour and alpha are interpolated apart, not premultiplied: as SVG (and our drawing of it) and
  // Android's gradients do, which differs where a stop is translucent.
  gradient.setInterpolationMode(QGradient::ComponentInterpolation);
}

}  // namespace

QBrush brushOf(const TVectorPaint& paint, double opacity) {
  switch (paint.Kind) {
  case TVectorPaint::TKind::Linear: {
    QLinearGradient gradient(paint.Start, paint.End);
    setStops(gradient, paint, opacity);
    return QBrush(gradient);
  }
  case TVectorPaint::TKind::Radial: {
    QRadialGradient gradient(paint.Start, paint.Radius);
    setStops(gradient, paint, opacity);
    return QBrush(gradient);
  }
  case TVectorPaint::TKind::Solid:
    // A solid paint falls out of the switch to the plain colour brush below.
    break;
  }
  return QBrush(withOpacity(paint.Color, opacity));
}

void drawArt(QPainter& painter, const TVectorArt& art) {
  // Saving and restoring the painter's state hands its pen, brush and hints back to the caller
  // unchanged.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  for (const TVectorShape& shape : art.Shapes) {
    QPainterPath outline = shape.Outline;
    painter.setBrush(brushOf(shape.Paint, shape.Opacity));
    painter.drawPath(outline);
  }
  painter.restore();
}
