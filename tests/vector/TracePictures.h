#pragma once

// Small pictures the trace tests draw for themselves.
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <functional>

// A picture of this size filled with `background` (transparent by default), then drawn on
// with antialiasing, no pen.
inline QImage drawnPicture(QSize size, const std::function<void(QPainter&)>& draw, QColor background = Qt::transparent) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  draw(painter);
  return image;
}

inline QImage discPicture(QSize size, QRectF disc, QColor ink, QColor background = Qt::transparent) {
  return drawnPicture(
      size,
      [&](QPainter& p) {
        p.setBrush(ink);
        p.drawEllipse(disc);
      },
      background);
}

// An opaque picture of random colours, the same for a seed.
inline QImage noisePicture(int side, quint32 seed) {
  QImage image(side, side, QImage::Format_ARGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
  return image;
}
