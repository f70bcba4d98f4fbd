/*
 * Measures how closely traced art matches its source. The art is drawn on transparency at its
 * fidelitySize, and the picture is smoothly reduced to that same size; both are premultiplied
 * ARGB32 and compared pixel by pixel. colourDifference averages the absolute channel differences
 * over black and over white. inkOverlap is the intersection over union of pixels with alpha 128 or
 * more. Null or differently sized pictures give NaN.
 */
#include "vector/TraceFidelity.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

bool comparable(const QImage& a, const QImage& b) {
  return !a.isNull() && !b.isNull() && a.size() == b.size();
}

QImage premultiplied(const QImage& image) {
  return image.format() == QImage::Format_ARGB32_Premultiplied
             ? image
             : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Over black a premultiplied channel is itself; over white it gains 255 - alpha.
int pixelDifference(QRgb a, QRgb b) {
  const int da = qAlpha(a) - qAlpha(b);
  int sum = 0;
  // d is the channel difference over black. Over white a channel becomes c + 255 - alpha, so its
  // difference is d - da. For example, opaque white against transparent gives 255 + 0 for each
  // channel: 765, or 127.5 once averaged.
  for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
    sum += std::abs(d) + std::abs(d - da);
  return sum;
}

QImage reducedTo(const QImage& picture, QSize size) {
  if (size.isEmpty() || picture.isNull())
    return {};
  const QImage source = premultiplied(picture);
  // A reference already at the comparison size is not resampled, so it is compared exactly.
  if (size == source.size())
    return source;
  return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QSize fidelitySize(QSizeF size) {
  if (!(size.width() > 0) || !(size.height() > 0))
    return {};
  const double longer = std::max(size.width(), size.height());
  // The scale is capped at 1, so a picture smaller than FidelitySide keeps its size. For example,
  // 1000 x 500 scales by 0.192 to 192 x 96.
  const double scale = std::min(1.0, FidelitySide / longer);
  const auto side = [&](double s) { return std::max(1, int(std::lround(std::min<double>(s * scale, FidelitySide)))); };
  return {side(size.width()), side(size.height())};
}

QImage fidelityImage(const QImage& picture) {
  return reducedTo(picture, fidelitySize(picture.size()));
}

QImage renderedForFidelity(const TVectorArt& art) {
  const QSize size = fidelitySize(QSizeF(art.Width, art.Height));
  if (size.isEmpty())
    return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // This maps viewport units onto the image's pixels, so drawArt needs no other transform.
  painter.scale(size.width() / art.Width, size.height() / art.Height);
  drawArt(painter, art);
  return image;
}

double colourDifference(const QImage& a, const QImage& b) {
  if (!comparable(a, b))
    return NotANumber;
  const QImage pa = premultiplied(a), pb = premultiplied(b);
  double sum = 0;
  for (int y = 0; y < pa.height(); ++y) {
    const QRgb* ra = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
    const QRgb* rb = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
    for (int x = 0; x < pa.width(); ++x)
      sum += pixelDifference(ra[x], rb[x]);
  }
  // The divisor counts three channels over two backgrounds, which keeps the mean within 0..255.
  return sum / (6.0 * double(pa.width()) * double(pa.height()));
}

double inkOverlap(const QImage& a, const QImage& b) {
  if (!comparable(a, b))
    return NotANumber;
  const QImage pa = premultiplied(a), pb = premultiplied(b);
  qint64 both = 0, either = 0;
  for (int y = 0; y < pa.height(); ++y) {
    const QRgb* ra = reinterpret_cast<const QRgb*>(pa.constScanLine(y));
    const QRgb* rb = reinterpret_cast<const QRgb*>(pb.constScanLine(y));
    for (int x = 0; x < pa.width(); ++x) {
      const bool inkA = qAlpha(ra[x]) >= 128, inkB = qAlpha(rb[x]) >= 128;
      both += inkA && inkB;
      either += inkA || inkB;
    }
  }
  // Two pictures with no ink at all match perfectly rather than dividing by zero.
  return either == 0 ? 1.0 : double(both) / double(either);
}

// The reference is reduced to the size the art is drawn at, so a reference of another size (a
// silhouette made from the reduced picture) is compared all the same.
double colourFidelity(const TVectorArt& art, const QImage& picture) {
  const QImage rendered = renderedForFidelity(art);
  return colourDifference(rendered, reducedTo(picture, rendered.size()));
}

double silhouetteFidelity(const TVectorArt& art, const QImage& silhouette) {
  const QImage rendered = renderedForFidelity(art);
  return inkOverlap(rendered, reducedTo(silhouette, rendered.size()));
}
