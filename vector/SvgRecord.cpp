/*
 * Records what a QPainter draws as vector shapes instead of pixels. recordPainting hands a painter
 * a TRecordDevice whose paint engine is a TRecordEngine. Each drawing call becomes a path mapped
 * into picture pixels through the painter's combined transform and is split into a fill outline
 * and a stroke outline. Each outline goes to addShape, which gets its paint from paintOf and
 * appends a shape to FArt. The first refusal is kept in FProblem and stops all later recording.
 * Take returns either the art sized to the device or that problem alone. readSvgArt feeds a loaded
 * SVG through this recorder.
 */
#include "vector/SvgRecord.h"

#include "vector/SvgLoad.h"
#include "vector/SvgPaint.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <optional>

namespace {

bool inRange(const QPointF& point) {
  return std::isfinite(point.x()) && std::isfinite(point.y()) && std::abs(point.x()) <= MaxRecordedCoordinate &&
         std::abs(point.y()) <= MaxRecordedCoordinate;
}

// The outline as moves, lines and cubic curves only (each CurveTo with its two CurveToData
// points), without moves that begin nothing; nullopt when a point is out of range.
std::optional<QPainterPath> plainOutline(const QPainterPath& path) {
  QPainterPath plain;
  plain.setFillRule(path.fillRule());
  std::optional<QPointF> move;
  const int count = path.elementCount();
  for (int i = 0; i < count; ++i) {
    const QPainterPath::Element element = path.elementAt(i);
    if (!inRange(element))
      return std::nullopt;
    // A move is held until something follows it, so repeated or trailing moves vanish: of "M a M b
    // L c" only "M b L c" is kept.
    if (element.isMoveTo()) {
      move = QPointF(element);
      continue;
    }
    if (move)
      plain.moveTo(*move);
    move.reset();
    // A CurveTo without both data elements after it is kept as a line to its point.
    const bool curve = element.isCurveTo() && i + 2 < count &&
                       path.elementAt(i + 1).type == QPainterPath::CurveToDataElement &&
                       path.elementAt(i + 2).type == QPainterPath::CurveToDataElement;
    if (!curve) {
      plain.lineTo(element);
      continue;
    }
    if (!inRange(path.elementAt(i + 1)) || !inRange(path.elementAt(i + 2)))
      return std::nullopt;
    plain.cubicTo(element, path.elementAt(i + 1), path.elementAt(i + 2));
    // Skips the two data elements just used.
    i += 2;
  }
  return plain;
}

// The largest stretch of a transform, which sets how finely strokes follow curves.
double largestStretch(const QTransform& t) {
  // The larger of the lengths that the x and y unit vectors get; for a scale of (3, 2) it is 3.
  return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

bool strokes(const QPen& pen) { return pen.style() != Qt::NoPen && pen.brush().style() != Qt::NoBrush; }

QPainterPath strokeOf(const QPainterPath& path, const QPen& pen, double pixelsPerUnit) {
  QPainterPathStroker stroker;
  // A width of 0 is stroked as 1.
  stroker.setWidth(pen.widthF() > 0 ? pen.widthF() : 1);
  stroker.setCapStyle(pen.capStyle());
  stroker.setJoinStyle(pen.joinStyle());
  stroker.setMiterLimit(pen.miterLimit());
  // The dash pattern is set only for non-solid styles, so a solid pen is never dashed.
  if (pen.style() != Qt::SolidLine) {
    stroker.setDashPattern(pen.dashPattern());
    stroker.setDashOffset(pen.dashOffset());
  }
  // A quarter of a pixel, as Qt's own stroking.
  if (pixelsPerUnit > 0 && std::isfinite(pixelsPerUnit))
    stroker.setCurveThreshold(0.25 / pixelsPerUnit);
  return stroker.createStroke(path);
}

// The outline of a stroke, in picture pixels.
QPainterPath strokeOutline(const QPainterPath& path, const QPen& pen, const QTransform& toPicture) {
  // A cosmetic pen's width is in pixels, so the path is mapped first and stroked in picture space.
  if (pen.isCosmetic())
    return strokeOf(toPicture.map(path), pen, 1);
  // Any other pen is stroked in user units and then mapped, so its width scales with the
  // transform.
  return toPicture.map(strokeOf(path, pen, largestStretch(toPicture)));
}

// The dots that points are drawn as, in user units (the pen's width in pixels for a cosmetic pen,
// whose dots are then placed at the points' places in the picture).
QPainterPath dots(const QPointF* points, int count, const QPen& pen, const QTransform& toPicture) {
  const double width = pen.widthF() > 0 ? pen.widthF() : 1;
  QPainterPath path;
  for (int i = 0; i < count; ++i) {
    const QPointF centre = pen.isCosmetic() ? toPicture.map(points[i]) : points[i];
    const QRectF dot(centre - QPointF(width / 2, width / 2), QSizeF(width, width));
    // A round cap draws a point as a circle; any other cap draws a square whose side is the width.
    if (pen.capStyle() == Qt::RoundCap)
      path.addEllipse(dot);
    else
      path.addRect(dot);
  }
  return pen.isCosmetic() ? path : toPicture.map(path);
}

class TRecordEngine : public QPaintEngine {
public:
  // Claiming every feature keeps QPainter from emulating any of them, so each call arrives here as
  // drawn.
  explicit TRecordEngine(QSize size) : QPaintEngine(AllFeatures), FSize(size) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return User; }
  // Ignored, because record and drawPoints read the painter's state from painter() for each shape.
  void updateState(const QPaintEngineState&) override {}

  void drawPath(const QPainterPath& path) override { record(path, true, true); }
  void drawRects(const QRectF* rects, int count) override;
  void drawRects(const QRect* rects, int count) override;
  void drawEllipse(const QRectF& rect) override;
  void drawEllipse(const QRect& rect) override { drawEllipse(QRectF(rect)); }
  void drawLines(const QLineF* lines, int count) override;
  void drawLines(const QLine* lines, int count) override;
  void drawPoints(const QPointF* points, int count) override;
  void drawPoints(const QPoint* points, int count) override;
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
  void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override;
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { refuseImage(); }
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { refuseImage(); }
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    refuseImage();
  }
  // Text: QPaintEngine's drawTextItem fills the glyphs' outlines through drawPath, and draws the
  // glyphs of a colour font as images.

  TSvgArt Take();

private:
  void record(const QPainterPath& path, bool fill, bool stroke);
  bool usableState();
  bool clipHoldsDevice();
  void addShape(const QPainterPath& outline, const QBrush& brush, const QRectF& box, const QTransform& toPicture);
  void refuse(const QString& problem);
  void refuseImage() { refuse(cannotHoldMessage(QStringLiteral("an image (a raster picture)"))); }

  QSize FSize;
  TVectorArt FArt;
  QString FProblem;
  // Running total of the elements in every recorded outline, checked against MaxRecordedElements.
  qint64 FElements = 0;
};

void TRecordEngine::refuse(const QString& problem) {
  // Only the first problem is kept, so the message names the first thing that could not be held.
  if (FProblem.isEmpty())
    FProblem = problem;
}

TSvgArt TRecordEngine::Take() {
  // Any problem discards all art recorded so far.
  if (!FProblem.isEmpty())
    return {TVectorArt(), FProblem};
  FArt.Width = FSize.width();
  FArt.Height = FSize.height();
  return {std::move(FArt), QString()};
}

void TRecordEngine::drawRects(const QRectF* rects, int count) {
  for (int i = 0; i < count; ++i) {
    QPainterPath path;
    path.addRect(rects[i]);
    record(path, true, true);
  }
}

void TRecordEngine::drawRects(const QRect* rects, int count) {
  for (int i = 0; i < count; ++i) {
    const QRectF rect(rects[i]);
    drawRects(&rect, 1);
  }
}

void TRecordEngine::drawEllipse(const QRectF& rect) {
  QPainterPath path;
  path.addEllipse(rect);
  record(path, true, true);
}

void TRecordEngine::drawLines(const QLineF* lines, int count) {
  QPainterPath path;
  for (int i = 0; i < count; ++i) {
    path.moveTo(lines[i].p1());
    path.lineTo(lines[i].p2());
  }
  // Lines are stroked only, never filled.
  record(path, false, true);
}

void TRecordEngine::drawLines(const QLine* lines, int count) {
  for (int i = 0; i < count; ++i) {
    const QLineF line(lines[i]);
    drawLines(&line, 1);
  }
}

void TRecordEngine::drawPoints(const QPointF* points, int count) {
  const QPen pen = painter()->pen();
  // Points are drawn only by a pen that strokes, and they are filled with that pen's brush.
  if (!strokes(pen) || !usableState())
    return;
  const QTransform toPicture = painter()->combinedTransform();
  const QPainterPath outline = dots(points, count, pen, toPicture);
  // A cosmetic outline is already in picture pixels, so paintOf gets the identity for it.
  addShape(outline, pen.brush(), outline.boundingRect(), pen.isCosmetic() ? QTransform() : toPicture);
}

void TRecordEngine::drawPoints(const QPoint* points, int count) {
  for (int i = 0; i < count; ++i) {
    const QPointF point(points[i]);
    drawPoints(&point, 1);
  }
}

void TRecordEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) {
  QPainterPath path;
  path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
  path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
  if (mode != PolylineMode)
    path.closeSubpath();
  // Polyline mode stays open and is only stroked.
  record(path, mode != PolylineMode, true);
}

void TRecordEngine::drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) {
  QPolygonF polygon;
  for (int i = 0; i < count; ++i)
    polygon << QPointF(points[i]);
  drawPolygon(polygon.constData(), int(polygon.size()), mode);
}

void TRecordEngine::record(const QPainterPath& path, bool fill, bool stroke) {
  if (!usableState())
    return;
  const QTransform toPicture = painter()->combinedTransform();
  // The box is taken from the untransformed path, in user units, and serves both the fill and the
  // stroke for gradients in box units.
  const QRectF box = path.boundingRect();
  if (fill) {
    QPainterPath outline = toPicture.map(path);
    // The fill rule is set on the mapped outline so it carries over.
    outline.setFillRule(path.fillRule());
    addShape(outline, painter()->brush(), box, toPicture);
  }
  const QPen pen = painter()->pen();
  if (stroke && strokes(pen)) {
    QPainterPath outline = strokeOutline(path, pen, toPicture);
    // The winding rule makes overlapping parts of a stroke outline fill solid.
    outline.setFillRule(Qt::WindingFill);
    addShape(outline, pen.brush(), box, toPicture);
  }
}

bool TRecordEngine::usableState() {
  // After a refusal nothing more is recorded.
  if (!FProblem.isEmpty())
    return false;
  if (painter()->compositionMode() != QPainter::CompositionMode_SourceOver)
    refuse(cannotHoldMessage(QStringLiteral("a blend mode")));
  else if (!painter()->combinedTransform().isAffine())
    refuse(cannotHoldMessage(QStringLiteral("a perspective transform")));
  else if (painter()->hasClipping() && !clipHoldsDevice())
    refuse(cannotHoldMessage(QStringLiteral("a clip")));
  return FProblem.isEmpty();
}

// A clip that holds the whole device changes nothing.
bool TRecordEngine::clipHoldsDevice() {
  // The clip is mapped into picture pixels so it can be compared with the device rectangle.
  const QPainterPath clip = painter()->combinedTransform().map(painter()->clipPath());
  return clip.contains(QRectF(QPointF(0, 0), QSizeF(FSize)));
}

void TRecordEngine::addShape(const QPainterPath& outline, const QBrush& brush, const QRectF& box,
                             const QTransform& toPicture) {
  const TPaintOf paint = paintOf(brush, toPicture, box, FSize);
  if (!paint.Problem.isEmpty())
    return refuse(paint.Problem);
  const double opacity = painter()->opacity();
  // Paints that draw nothing, or zero opacity, are skipped without a refusal.
  if (!paint.Paints || opacity <= 0)
    return;
  const std::optional<QPainterPath> plain = plainOutline(outline);
  if (!plain)
    return refuse(QStringLiteral("The picture has shapes more than %1 pixels away from it.")
                      .arg(qint64(MaxRecordedCoordinate)));
  // Empty shapes and shapes wholly outside the device are dropped and not counted.
  if (plain->isEmpty() || !plain->controlPointRect().intersects(QRectF(QPointF(0, 0), QSizeF(FSize))))
    return;
  FElements += plain->elementCount();
  if (FElements > MaxRecordedElements)
    return refuse(QStringLiteral("The picture is too complex: its outlines have more than %1 points.")
                      .arg(MaxRecordedElements));
  // The painter's opacity is stored with each shape.
  FArt.Shapes.push_back({*plain, paint.Paint, opacity});
}

class TRecordDevice : public QPaintDevice {
public:
  explicit TRecordDevice(QSize size) : FEngine(size), FSize(size) {}
  QPaintEngine* paintEngine() const override { return &FEngine; }
  TSvgArt Take() { return FEngine.Take(); }

protected:
  int metric(PaintDeviceMetric metric) const override;

private:
  // Mutable because paintEngine is const but must return a writable engine.
  mutable TRecordEngine FEngine;
  QSize FSize;
};

// A device of 96 dots per inch, like a QImage's.
int TRecordDevice::metric(PaintDeviceMetric metric) const {
  constexpr int dpi = 96;
  switch (metric) {
  case PdmWidth:
    return FSize.width();
  case PdmHeight:
    return FSize.height();
  case PdmWidthMM:
    // Millimetres at 96 dots per inch: 96 pixels give 25.4, rounded to 25.
    return qRound(FSize.width() * 25.4 / dpi);
  case PdmHeightMM:
    return qRound(FSize.height() * 25.4 / dpi);
  case PdmNumColors:
    return INT_MAX;
  case PdmDepth:
    return 32;
  case PdmDpiX:
  case PdmDpiY:
  case PdmPhysicalDpiX:
  case PdmPhysicalDpiY:
    return dpi;
  case PdmDevicePixelRatio:
    return 1;
  case PdmDevicePixelRatioScaled:
    return int(devicePixelRatioFScale());
  default:
    return 0;
  }
}

}  // namespace

TSvgArt recordPainting(QSize size, const std::function<void(QPainter&)>& paint) {
  // An empty size is refused before any painting.
  if (size.isEmpty())
    return {TVectorArt(), QStringLiteral("The picture has no area.")};
  TRecordDevice device(size);
  {
    QPainter painter(&device);
    paint(painter);
  }
  return device.Take();
}

TSvgArt readSvgArt(const QByteArray& bytes) {
  const TSvgDocument document = loadSvg(bytes);
  if (!document.Scan.Problem.isEmpty())
    return {TVectorArt(), document.Scan.Problem};
  // The document is captured by reference; it outlives the call, since the painting finishes
  // inside recordPainting.
  return recordPainting(document.Scan.Size, [&document](QPainter& painter) { drawSvg(painter, document); });
}
