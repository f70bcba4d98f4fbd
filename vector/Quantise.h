#pragma once

#include <QImage>
#include <array>
#include <vector>

// Reducing a picture to a few colours for the colour trace. Pixels with alpha below half are
// transparent and take part in nothing; the others count with their colour as if opaque.

// The alpha from which a pixel counts as ink or as a colour (half of 255, rounded up).
constexpr int InkAlpha = 128;

using TRgbF = std::array<float, 3>;

// A palette of colours (red, green, blue 0..255).
struct TPalette {
  std::vector<TRgbF> Colours;

  // The index of the palette colour nearest to the pixel's colour (squared distance in RGB).
  int NearestTo(QRgb pixel) const;
};

// The palettes of 1, 2, ... maxColours colours of the picture's opaque pixels (a non-premultiplied
// ARGB32 picture), each made from the one before by splitting its most scattered colour and
// settling with k-means; fewer when the picture has fewer distinct colours; none when no pixel
// is opaque. Deterministic: the same picture gives the same palettes.
std::vector<TPalette> palettesOf(const QImage& picture, int maxColours);

// The picture with every opaque pixel made its palette colour and every other pixel transparent
// (non-premultiplied ARGB32, the picture's size).
QImage quantised(const QImage& picture, const TPalette& palette);
