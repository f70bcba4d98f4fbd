#pragma once

#include "model/AndroidDrawables.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

// The tests' stand-in for the program's art maker: every picture is one filled square over its whole
// viewport (the picture's pixels), red in colour and white as a silhouette, and the selection is the
// ZoomRect in those pixels.
inline TArtOutcome squareArt(const TKeptPicture& picture, const TRectF& zoomRect, TArtLook look) {
  TVectorArt art;
  art.Width = picture.Width();
  art.Height = picture.Height();
  TVectorShape square;
  square.Outline.addRect(QRectF(0, 0, art.Width, art.Height));
  square.Paint.Color = look == TArtLook::Silhouette ? QColor(Qt::white) : QColor(Qt::red);
  art.Shapes.push_back(square);
  const QRectF selection(zoomRect.Left * art.Width, zoomRect.Top * art.Height, zoomRect.Width() * art.Width,
                         zoomRect.Height() * art.Height);
  return {{art, selection}, {}};
}
