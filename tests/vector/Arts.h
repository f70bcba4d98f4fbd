#pragma once

// Small arts built in code for the drawable tests.
#include "vector/VectorArt.h"

#include <QPainterPath>
#include <cmath>

// A shape of one solid colour.
inline TVectorShape solidShape(const QPainterPath& outline, const QColor& color, double opacity = 1) {
  TVectorShape shape;
  shape.Outline = outline;
  shape.Paint.Color = color;
  shape.Opacity = opacity;
  return shape;
}

inline QPainterPath rectPath(const QRectF& rect) {
  QPainterPath path;
  path.addRect(rect);
  return path;
}

// An art of width x height wholly covered by one rectangle of the colour.
inline TVectorArt filledArt(double width, double height, const QColor& color = Qt::red) {
  TVectorArt art;
  art.Width = width;
  art.Height = height;
  art.Shapes.push_back(solidShape(rectPath(QRectF(0, 0, width, height)), color));
  return art;
}

// A disk with a round hole, one outline under the even-odd rule (both circles run the same way,
// so the non-zero rule would fill the hole).
inline QPainterPath ringPath(const QPointF& centre, double outer, double inner) {
  QPainterPath path;
  path.addEllipse(centre, outer, outer);
  path.addEllipse(centre, inner, inner);
  path.setFillRule(Qt::OddEvenFill);
  return path;
}

// A 100 x 100 art: a blue ring (outer radius 40, inner 20) around the centre.
inline TVectorArt ringArt() {
  TVectorArt art;
  art.Width = 100;
  art.Height = 100;
  art.Shapes.push_back(solidShape(ringPath({50, 50}, 40, 20), Qt::blue));
  return art;
}

// A 100 x 100 art: a disk of radius 40 with a radial gradient from opaque red at the centre to
// half-transparent blue at the rim.
inline TVectorArt gradientDiskArt() {
  TVectorArt art;
  art.Width = 100;
  art.Height = 100;
  TVectorShape disk;
  disk.Outline.addEllipse(QPointF(50, 50), 40, 40);
  disk.Paint.Kind = TVectorPaint::TKind::Radial;
  disk.Paint.Start = QPointF(50, 50);
  disk.Paint.Radius = 40;
  disk.Paint.Stops = {{0, QColor(255, 0, 0)}, {1, QColor(0, 0, 255, 128)}};
  art.Shapes.push_back(disk);
  return art;
}

// A star of `points` points (an odd number) on a circle of radius 90 round (100, 100), each line
// going almost halfway round: the outline crosses itself about points x points / 2 times. Under the
// even-odd rule its centre is empty.
inline QPainterPath starPath(int points) {
  QPainterPath path;
  for (int i = 0; i < points; ++i) {
    const double angle = i * 2 * M_PI * (points / 2) / points;
    const QPointF p(100 + 90 * std::cos(angle), 100 + 90 * std::sin(angle));
    i == 0 ? path.moveTo(p) : path.lineTo(p);
  }
  path.closeSubpath();
  path.setFillRule(Qt::OddEvenFill);
  return path;
}
