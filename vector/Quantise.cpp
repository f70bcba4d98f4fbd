#include "vector/Quantise.h"

#include <algorithm>
#include <cstdint>

namespace {

// At most this many pixels take part in finding the palettes; a larger picture gives a spread
// sample of its opaque pixels (by a hash of their place, so stripes do not alias with a stride).
constexpr size_t MaxSamples = 65536;
constexpr int SettleRounds = 12;

TRgbF rgbOf(QRgb p) {
  return {float(qRed(p)), float(qGreen(p)), float(qBlue(p))};
}

float distance2(const TRgbF& a, const TRgbF& b) {
  const float r = a[0] - b[0], g = a[1] - b[1], bl = a[2] - b[2];
  return r * r + g * g + bl * bl;
}

uint32_t placeHash(uint32_t i) {
  i ^= i >> 16;
  i *= 0x7feb352dU;
  i ^= i >> 15;
  i *= 0x846ca68bU;
  return i ^ (i >> 16);
}

std::vector<TRgbF> samplesOf(const QImage& picture) {
  size_t opaque = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      opaque += qAlpha(row[x]) >= InkAlpha;
  }
  const uint32_t every = uint32_t((opaque + MaxSamples - 1) / MaxSamples);
  std::vector<TRgbF> samples;
  samples.reserve(std::min(opaque, MaxSamples * 2));
  for (int y = 0; y < picture.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      if (qAlpha(row[x]) >= InkAlpha && (every <= 1 || placeHash(uint32_t(y * picture.width() + x)) % every == 0))
        samples.push_back(rgbOf(row[x]));
  }
  return samples;
}

// The samples' clusters under a palette: each sample's nearest colour, and per colour the sum,
// the sum of squares and the count of its samples.
struct TClusters {
  std::vector<int> Of;
  std::vector<std::array<double, 3>> Sum;
  std::vector<std::array<double, 3>> SumSquares;
  std::vector<size_t> Count;

  double Spread(size_t c) const {
    double s = 0;
    for (int k = 0; k < 3; ++k)
      s += SumSquares[c][k] - Sum[c][k] * Sum[c][k] / double(std::max<size_t>(Count[c], 1));
    return s;
  }
};

TClusters clustersOf(const std::vector<TRgbF>& samples, const TPalette& palette) {
  const size_t n = palette.Colours.size();
  TClusters c{std::vector<int>(samples.size()), std::vector<std::array<double, 3>>(n, {0, 0, 0}),
              std::vector<std::array<double, 3>>(n, {0, 0, 0}), std::vector<size_t>(n, 0)};
  for (size_t i = 0; i < samples.size(); ++i) {
    const TRgbF& s = samples[i];
    const int k = palette.NearestTo(qRgb(int(s[0]), int(s[1]), int(s[2])));
    c.Of[i] = k;
    ++c.Count[k];
    for (int ch = 0; ch < 3; ++ch) {
      c.Sum[k][ch] += s[ch];
      c.SumSquares[k][ch] += double(s[ch]) * s[ch];
    }
  }
  return c;
}

// Lloyd's rounds: every colour moved to the mean of its samples until no sample changes colour;
// a colour left without samples is dropped.
void settle(const std::vector<TRgbF>& samples, TPalette& palette) {
  std::vector<int> before;
  for (int round = 0; round < SettleRounds; ++round) {
    const TClusters c = clustersOf(samples, palette);
    if (c.Of == before)
      break;
    TPalette moved;
    for (size_t k = 0; k < palette.Colours.size(); ++k)
      if (c.Count[k] > 0)
        moved.Colours.push_back({float(c.Sum[k][0] / double(c.Count[k])), float(c.Sum[k][1] / double(c.Count[k])),
                                 float(c.Sum[k][2] / double(c.Count[k]))});
    const bool dropped = moved.Colours.size() != palette.Colours.size();
    palette = std::move(moved);
    before = dropped ? std::vector<int>() : c.Of;
  }
}

// Splits the colour whose samples are most scattered in two, at the mean of its widest channel.
// False when that colour's samples are all one colour (then so are every colour's: nothing is
// left to split).
bool splitWidest(const std::vector<TRgbF>& samples, TPalette& palette) {
  const TClusters c = clustersOf(samples, palette);
  size_t widest = 0;
  for (size_t k = 1; k < palette.Colours.size(); ++k)
    if (c.Spread(k) > c.Spread(widest))
      widest = k;
  int channel = 0;
  double widestVariance = -1;
  for (int ch = 0; ch < 3; ++ch) {
    const double n = double(c.Count[widest]);
    const double variance = c.SumSquares[widest][ch] / n - (c.Sum[widest][ch] / n) * (c.Sum[widest][ch] / n);
    if (variance > widestVariance) {
      widestVariance = variance;
      channel = ch;
    }
  }
  const float cut = palette.Colours[widest][size_t(channel)];
  std::array<double, 3> low{0, 0, 0}, high{0, 0, 0};
  size_t lows = 0, highs = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (c.Of[i] != int(widest))
      continue;
    const bool isLow = samples[i][size_t(channel)] <= cut;
    std::array<double, 3>& sum = isLow ? low : high;
    (isLow ? lows : highs) += 1;
    for (int ch = 0; ch < 3; ++ch)
      sum[ch] += samples[i][ch];
  }
  if (lows == 0 || highs == 0)
    return false;
  palette.Colours[widest] = {float(low[0] / double(lows)), float(low[1] / double(lows)), float(low[2] / double(lows))};
  palette.Colours.push_back({float(high[0] / double(highs)), float(high[1] / double(highs)), float(high[2] / double(highs))});
  return true;
}

}  // namespace

int TPalette::NearestTo(QRgb pixel) const {
  const TRgbF p = rgbOf(pixel);
  int best = 0;
  float bestDistance = distance2(p, Colours[0]);
  for (size_t k = 1; k < Colours.size(); ++k)
    if (const float d = distance2(p, Colours[k]); d < bestDistance) {
      bestDistance = d;
      best = int(k);
    }
  return best;
}

std::vector<TPalette> palettesOf(const QImage& picture, int maxColours) {
  const std::vector<TRgbF> samples = samplesOf(picture);
  std::vector<TPalette> palettes;
  if (samples.empty() || maxColours < 1)
    return palettes;
  TPalette palette{{{0, 0, 0}}};
  settle(samples, palette);
  palettes.push_back(palette);
  while (int(palettes.size()) < maxColours && splitWidest(samples, palette)) {
    settle(samples, palette);
    if (palette.Colours.size() <= palettes.back().Colours.size())
      break;
    palettes.push_back(palette);
  }
  return palettes;
}

QImage quantised(const QImage& picture, const TPalette& palette) {
  QImage out(picture.size(), QImage::Format_ARGB32);
  for (int y = 0; y < picture.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      if (qAlpha(in[x]) < InkAlpha) {
        o[x] = 0;
        continue;
      }
      const TRgbF& c = palette.Colours[size_t(palette.NearestTo(in[x]))];
      o[x] = qRgb(qRound(c[0]), qRound(c[1]), qRound(c[2]));
    }
  }
  return out;
}
