#include "vector/Trace.h"

#include "vector/MaskTrace.h"
#include "vector/PathText.h"
#include "vector/Quantise.h"
#include "vector/TraceFidelity.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// The steps of simplification: the side the picture is traced at, potrace's parameters and the
// most colours of a colour trace. The first is the trace as wanted; each next one drops larger
// specks and draws smoother and looser curves; the last two trace a coarser picture with fewer
// colours, which bounds what a picture of noise can make. The speck size (TurdSize) is in pixels
// of a picture TraceMaxSide on its longer side, and scales with the area of the picture traced, so
// a small picture keeps its small details.
struct TTraceStep {
  int Side;
  TTraceParams Params;
  int MaxColours;
};
constexpr TTraceStep TraceSteps[] = {
    {TraceMaxSide, {2, 1.0, 0.2}, TraceMaxColours},
    {TraceMaxSide, {12, 1.1, 0.4}, TraceMaxColours},
    {TraceMaxSide / 2, {48, 1.2, 0.6}, 4},
    {TraceMaxSide / 4, {128, 1.3, 1.0}, 2},
};
constexpr int TraceStepCount = int(std::size(TraceSteps));
// Masks with more outline edges than this in all are not traced at a step but the next: their
// trace would be far past the limits, and potrace's time and memory grow with the edges. The last
// step is always traced (its picture is small).
constexpr qsizetype StepEdgeBudget = 400000;

struct TLayer {
  TInkMask Mask;
  QColor Colour;
};

struct TLadderResult {
  TVectorArt Art;
  std::vector<QColor> Colours;
  TTraceSize Size;
  QString Error;
};

QString noPictureMessage() {
  return QStringLiteral("There is no picture to trace");
}

QString transparentMessage() {
  return QStringLiteral("The selection is wholly transparent: there is no shape to trace");
}

QString outOfMemoryMessage() {
  return QStringLiteral("The picture could not be traced: out of memory");
}

QString tooSmallMessage() {
  return QStringLiteral("The selection's shapes are too small to trace");
}

// Why a picture that gave shapes found no trace within the limits: the figures of the last step
// that gave shapes (none: every step that was traced gave none).
QString tooDetailedMessage(const TTraceSize* last) {
  const QString why = QStringLiteral("The picture is too detailed to trace: ");
  if (!last)
    return why + QStringLiteral("simplifying it leaves no shape");
  const QString figures = QStringLiteral("%1 paths with %2 characters of path data (at most %3 paths and %4 characters)")
                              .arg(last->Paths)
                              .arg(last->PathChars)
                              .arg(TraceMaxPaths)
                              .arg(TraceMaxPathChars);
  if (last->Simplified == 0)
    return why + QStringLiteral("it makes %1, and simplifying it leaves no shape").arg(figures);
  return why + QStringLiteral("even simplified it makes %1").arg(figures);
}

// The picture as non-premultiplied ARGB32, reduced smoothly to `side` on its longer side when it
// is larger (premultiplied while reduced, so transparent pixels lend no colour).
QImage preparedAt(const QImage& picture, int side) {
  QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int longer = std::max(image.width(), image.height());
  if (longer > side) {
    const double scale = double(side) / longer;
    const QSize size(std::max(1, qRound(image.width() * scale)), std::max(1, qRound(image.height() * scale)));
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return image.convertToFormat(QImage::Format_ARGB32);
}

const QRgb* rowOf(const QImage& image, int y) {
  return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

TTraceSize sizeAt(const TVectorArt& art, int step) {
  TTraceSize size = traceSizeOf(art);
  size.Simplified = step;
  return size;
}

bool fits(const TTraceSize& size) {
  return size.Paths <= TraceMaxPaths && size.PathChars <= TraceMaxPathChars;
}

qsizetype edgesOf(const std::vector<TLayer>& layers) {
  qsizetype edges = 0;
  for (const TLayer& layer : layers)
    edges += boundaryEdges(layer.Mask);
  return edges;
}

TTraceParams paramsFor(TTraceParams params, const TInkMask& mask) {
  const double share = double(std::max(mask.Width, mask.Height)) / TraceMaxSide;
  params.TurdSize = int(params.TurdSize * share * share);
  return params;
}

// Each layer's outlines as shapes of its colour, scaled from the masks' pixels to the art's
// viewport; the colours of the layers that gave shapes.
bool traceLayers(const std::vector<TLayer>& layers, const TTraceParams& params, TVectorArt& art,
                 std::vector<QColor>& colours) {
  std::vector<QPainterPath> outlines;
  for (const TLayer& layer : layers) {
    const QSizeF scale(art.Width / layer.Mask.Width, art.Height / layer.Mask.Height);
    if (!traceMask(layer.Mask, paramsFor(params, layer.Mask), scale, outlines))
      return false;
    if (!outlines.empty())
      colours.push_back(layer.Colour);
    for (QPainterPath& outline : outlines) {
      TVectorShape shape;
      shape.Outline = std::move(outline);
      shape.Paint.Color = layer.Colour;
      art.Shapes.push_back(std::move(shape));
    }
  }
  return true;
}

// Traces the layers each step makes, from the first step on, until a trace fits the limits.
template <class LayersAt>
TLadderResult traceWithinLimits(QSizeF artSize, LayersAt layersAt) {
  TTraceSize last;  // of the last step that gave shapes
  bool anyShapes = false;
  for (int step = 0; step < TraceStepCount; ++step) {
    const std::vector<TLayer> layers = layersAt(TraceSteps[step]);
    if (step + 1 < TraceStepCount && edgesOf(layers) > StepEdgeBudget)
      continue;
    TVectorArt art{artSize.width(), artSize.height(), {}};
    std::vector<QColor> colours;
    if (!traceLayers(layers, TraceSteps[step].Params, art, colours))
      return {{}, {}, {}, outOfMemoryMessage()};
    if (art.IsEmpty() && step == 0)
      return {{}, {}, {}, tooSmallMessage()};
    if (art.IsEmpty())
      continue;  // simplified away
    last = sizeAt(art, step);
    anyShapes = true;
    if (fits(last))
      return {std::move(art), std::move(colours), last, {}};
  }
  return {{}, {}, last, tooDetailedMessage(anyShapes ? &last : nullptr)};
}

}  // namespace

TTraceSize traceSizeOf(const TVectorArt& art) {
  TTraceSize size;
  size.Paths = int(art.Shapes.size());
  for (const TVectorShape& shape : art.Shapes) {
    const qsizetype chars = compactPathText(shape.Outline).size();
    size.PathChars += chars;
    size.LongPaths += chars > LintPathChars;
  }
  return size;
}

// ---- the silhouette

namespace {

struct TInkRule {
  bool FromAlpha = false;
  int Threshold = 0;
};

int luminanceOf(QRgb p) {
  return (54 * qRed(p) + 183 * qGreen(p) + 19 * qBlue(p) + 128) >> 8;
}

// Otsu's threshold of a luminance histogram (the dark class at or below it): the middle of the
// thresholds that split the classes best (a picture of two flat tones is split halfway between
// them, not just above the dark one), or mid-grey when the two classes' means are closer than
// SilhouetteMinContrast.
int otsuThreshold(const std::array<qint64, 256>& histogram) {
  const qint64 total = std::accumulate(histogram.begin(), histogram.end(), qint64(0));
  double sumAll = 0;
  for (int i = 0; i < 256; ++i)
    sumAll += double(i) * double(histogram[size_t(i)]);
  double best = 0, sumDark = 0, contrast = 0;
  qint64 dark = 0;
  int first = 127, last = 127;
  for (int t = 0; t < 255; ++t) {
    dark += histogram[size_t(t)];
    sumDark += double(t) * double(histogram[size_t(t)]);
    const qint64 light = total - dark;
    if (dark == 0 || light == 0)
      continue;
    const double meanDark = sumDark / double(dark), meanLight = (sumAll - sumDark) / double(light);
    const double between = double(dark) * double(light) * (meanLight - meanDark) * (meanLight - meanDark);
    if (between > best * (1 + 1e-12)) {
      best = between;
      first = last = t;
      contrast = meanLight - meanDark;
    } else if (between >= best * (1 - 1e-12)) {
      last = t;
    }
  }
  return contrast >= SilhouetteMinContrast ? (first + last) / 2 : 127;
}

TInkRule inkRuleOf(const QImage& prepared) {
  std::array<qint64, 256> histogram{};
  for (int y = 0; y < prepared.height(); ++y) {
    const QRgb* row = rowOf(prepared, y);
    for (int x = 0; x < prepared.width(); ++x) {
      if (qAlpha(row[x]) < InkAlpha)
        return {true, 0};
      ++histogram[size_t(luminanceOf(row[x]))];
    }
  }
  return {false, otsuThreshold(histogram)};
}

bool isInk(QRgb p, const TInkRule& rule) {
  return rule.FromAlpha ? qAlpha(p) >= InkAlpha : luminanceOf(p) <= rule.Threshold;
}

TInkMask inkMaskOf(const QImage& prepared, const TInkRule& rule) {
  TInkMask mask(prepared.width(), prepared.height());
  for (int y = 0; y < prepared.height(); ++y) {
    const QRgb* row = rowOf(prepared, y);
    for (int x = 0; x < prepared.width(); ++x)
      mask.Set(x, y, isInk(row[x], rule));
  }
  return mask;
}

bool isPlainRectangle(const TInkMask& mask) {
  int left = mask.Width, top = mask.Height, right = -1, bottom = -1;
  for (int y = 0; y < mask.Height; ++y)
    for (int x = 0; x < mask.Width; ++x)
      if (mask.At(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0)
    return false;
  const double box = double(right - left + 1) * double(bottom - top + 1);
  return double(mask.InkCount()) >= PlainRectangleFill * box;
}

QImage imageOf(const TInkMask& mask) {
  QImage image(mask.Width, mask.Height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < mask.Height; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < mask.Width; ++x)
      row[x] = mask.At(x, y) ? qRgba(255, 255, 255, 255) : 0;
  }
  return image;
}

}  // namespace

QImage silhouetteImage(const QImage& picture) {
  if (picture.isNull())
    return {};
  const QImage prepared = preparedAt(picture, TraceMaxSide);
  return imageOf(inkMaskOf(prepared, inkRuleOf(prepared)));
}

TSilhouetteTrace traceSilhouette(const QImage& picture) {
  TSilhouetteTrace trace;
  if (picture.isNull()) {
    trace.Error = noPictureMessage();
    return trace;
  }
  const QImage prepared = preparedAt(picture, TraceMaxSide);
  const TInkRule rule = inkRuleOf(prepared);
  trace.FromAlpha = rule.FromAlpha;
  trace.Threshold = rule.Threshold;
  const TInkMask mask = inkMaskOf(prepared, rule);
  if (mask.InkCount() == 0) {
    trace.Error = rule.FromAlpha ? transparentMessage()
                                 : QStringLiteral("The selection has no dark part: there is no shape to trace");
    return trace;
  }
  trace.PlainRectangle = isPlainRectangle(mask);
  TLadderResult result = traceWithinLimits(QSizeF(picture.size()), [&](const TTraceStep& step) {
    const bool reduced = step.Side < std::max(prepared.width(), prepared.height());
    return std::vector<TLayer>{{reduced ? inkMaskOf(preparedAt(prepared, step.Side), rule) : mask, Qt::white}};
  });
  trace.Size = result.Size;
  trace.Error = result.Error;
  trace.Art = std::move(result.Art);
  if (trace.Error.isEmpty())
    trace.Overlap = silhouetteFidelity(trace.Art, imageOf(mask));
  return trace;
}

// ---- the colour trace

namespace {

// The fewest colours whose quantised picture keeps within QuantisationTarget of the picture, or
// the most there are.
size_t chosenColourCount(const QImage& prepared, const std::vector<TPalette>& palettes) {
  const QImage reference = fidelityImage(prepared);
  for (size_t k = 1; k < palettes.size(); ++k)
    if (colourDifference(fidelityImage(quantised(prepared, palettes[k - 1])), reference) <= QuantisationTarget)
      return k;
  return palettes.size();
}

int meanOf(qint64 sum, qint64 count) {
  return int((sum + count / 2) / count);
}

// The layers of a picture quantised to the palette, the colour of the most pixels at the bottom;
// each layer's mask holds its own pixels and those of every layer above it; its colour is the mean
// of its own pixels.
std::vector<TLayer> colourLayersOf(const QImage& picture, const TPalette& palette) {
  const size_t n = palette.Colours.size();
  std::vector<int> labels(size_t(picture.width()) * size_t(picture.height()), -1);
  std::vector<qint64> count(n, 0);
  std::vector<std::array<qint64, 3>> sum(n, {0, 0, 0});
  for (int y = 0; y < picture.height(); ++y) {
    const QRgb* row = rowOf(picture, y);
    for (int x = 0; x < picture.width(); ++x) {
      if (qAlpha(row[x]) < InkAlpha)
        continue;
      const int k = palette.NearestTo(row[x]);
      labels[size_t(y) * size_t(picture.width()) + size_t(x)] = k;
      ++count[size_t(k)];
      sum[size_t(k)][0] += qRed(row[x]), sum[size_t(k)][1] += qGreen(row[x]), sum[size_t(k)][2] += qBlue(row[x]);
    }
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[size_t(a)] > count[size_t(b)]; });
  while (!order.empty() && count[size_t(order.back())] == 0)
    order.pop_back();
  std::vector<int> rank(n, -1);
  for (size_t r = 0; r < order.size(); ++r)
    rank[size_t(order[r])] = int(r);
  std::vector<TLayer> layers;
  for (size_t r = 0; r < order.size(); ++r) {
    const size_t k = size_t(order[r]);
    TLayer layer{TInkMask(picture.width(), picture.height()),
                 QColor(meanOf(sum[k][0], count[k]), meanOf(sum[k][1], count[k]), meanOf(sum[k][2], count[k]))};
    for (size_t i = 0; i < labels.size(); ++i)
      layer.Mask.Ink[i] = labels[i] >= 0 && rank[size_t(labels[i])] >= int(r);
    layers.push_back(std::move(layer));
  }
  return layers;
}

}  // namespace

TColourTrace traceColours(const QImage& picture, int maxColours) {
  TColourTrace trace;
  if (picture.isNull()) {
    trace.Error = noPictureMessage();
    return trace;
  }
  const QImage prepared = preparedAt(picture, TraceMaxSide);
  const std::vector<TPalette> palettes = palettesOf(prepared, std::clamp(maxColours, 1, TraceMaxColours));
  if (palettes.empty()) {
    trace.Error = transparentMessage();
    return trace;
  }
  const size_t chosen = chosenColourCount(prepared, palettes);
  TLadderResult result = traceWithinLimits(QSizeF(picture.size()), [&](const TTraceStep& step) {
    const size_t colours = std::min(chosen, size_t(step.MaxColours));
    return colourLayersOf(preparedAt(prepared, step.Side), palettes[colours - 1]);
  });
  trace.Colours = std::move(result.Colours);
  trace.Size = result.Size;
  trace.Error = result.Error;
  trace.Art = std::move(result.Art);
  if (trace.Error.isEmpty())
    trace.Difference = colourFidelity(trace.Art, picture);
  return trace;
}
