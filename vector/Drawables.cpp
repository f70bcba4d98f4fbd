/*
 * Writes Android drawable XML for each drawable kind from a part of vector art. buildDrawable
 * checks the part, then chooses a canvas and target rectangle for the kind with placementOf.
 * placeShapes maps each shape onto that target, clips it to the visible area and folds opacity
 * into its paint through mappedPaint. For classic splashes, drawnShape also turns gradients into
 * one mean colour and even-odd outlines into nonzero ones. TDrawableWriter then emits either a
 * root vector or a layer-list of a background colour and a centred vector. drawableXml adds the
 * caption from KindInfos to any reason and applies the final size limit.
 */
#include "vector/Drawables.h"

#include "vector/FillRule.h"
#include "vector/PathData.h"

#include <QTransform>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace {


// The most pixels one dp covers (xxxhdpi); the written decimals keep rounding far below a pixel there.
const double LargestPixelsPerDp = 4;
// Gradient stop offsets are written with this many decimals, independent of the path decimals.
const int OffsetDecimals = 4;
// A shape reaching further than this (dp) beyond the canvas is refused rather than written.
const double FarthestReach = 1e6;

// Side of the adaptive icon canvas in dp, used for its foreground, background and monochrome
// layers.
const double AdaptiveCanvas = 108;
const double SplashV31Canvas = 288;
// Diameter in dp of the circle the Android 12 splash icon is fitted into, inside its 288 dp
// canvas.
const double SplashV31Circle = 192;
const double NotificationCanvas = 24;
// The notification icon's larger side is scaled to this many dp of the 24 dp canvas, which leaves
// 2 dp on each end.
const double NotificationLiveArea = 20;
// Larger side in dp of the logo vector in a classic splash's layer-list.
const double SplashLogoSide = 144;

struct TKindInfo {
  TDrawableKind Kind;
  const char* Caption;
  const char* Folder;
  // The lowest API level implied by the resource folder name, as kept in this table.
  int FolderApi;
};

const TKindInfo KindInfos[] = {
    {TDrawableKind::AdaptiveForeground, "adaptive icon foreground", "drawable", 23},
    {TDrawableKind::AdaptiveBackground, "adaptive icon background", "drawable", 23},
    {TDrawableKind::AdaptiveMonochrome, "adaptive icon monochrome layer", "drawable", 23},
    {TDrawableKind::Splash, "splash (before Android 12)", "drawable", 23},
    {TDrawableKind::SplashDark, "dark splash (before Android 12)", "drawable-night-anydpi-v21", 21},
    {TDrawableKind::SplashV31, "Android 12 splash icon", "drawable-anydpi-v31", 31},
    {TDrawableKind::SplashV31Dark, "dark Android 12 splash icon", "drawable-night-anydpi-v31", 31},
    {TDrawableKind::NotificationIcon, "notification icon", "drawable-anydpi-v24", 24},
};

const TKindInfo& infoOf(TDrawableKind kind) {
  for (const TKindInfo& info : KindInfos)
    if (info.Kind == kind)
      return info;
  // A kind missing from the table falls back to the first entry rather than failing.
  return KindInfos[0];
}

// --- Geometry ------------------------------------------------------------------------------------

// Where a part lands: the vector's canvas (its size in dp and its viewport) and the rectangle the
// selection fills in it.
struct TPlacement {
  QSizeF Canvas;
  QRectF Target;
};

// Scales the selection and centres it on the canvas. For example, a 200 × 100 selection at scale
// 0.54 on 108 gives 108 × 54 at (0, 27).
QRectF centredIn(const QSizeF& canvas, const QSizeF& selection, double scale) {
  const QSizeF size = selection * scale;
  return QRectF(QPointF((canvas.width() - size.width()) / 2, (canvas.height() - size.height()) / 2), size);
}

double largerSide(const QSizeF& size) { return std::max(size.width(), size.height()); }

TPlacement placementOf(TDrawableKind kind, const QSizeF& selection, int scalePercent) {
  const QSizeF adaptive(AdaptiveCanvas, AdaptiveCanvas);
  switch (kind) {
  case TDrawableKind::AdaptiveForeground:
  case TDrawableKind::AdaptiveMonochrome:
    // The larger side becomes scalePercent of 108 dp. At 66 %, a 200 × 100 selection scales by
    // 0.3564 to 71.28 × 35.64, placed at (18.36, 36.18).
    return {adaptive, centredIn(adaptive, selection, AdaptiveCanvas * scalePercent / 100 / largerSide(selection))};
  case TDrawableKind::AdaptiveBackground: {
    // Covers the canvas: the smaller side fills it and the overflow is cut by the clip. For
    // example, 200 × 100 scales by 1.08 to 216 × 108, placed at (−54, 0).
    const double cover = std::max(AdaptiveCanvas / selection.width(), AdaptiveCanvas / selection.height());
    return {adaptive, centredIn(adaptive, selection, cover)};
  }
  case TDrawableKind::SplashV31:
  case TDrawableKind::SplashV31Dark: {
    const QSizeF canvas(SplashV31Canvas, SplashV31Canvas);
    // The selection's diagonal becomes 192 dp, so its corners lie on the circle. For example, 300
    // × 400 has a diagonal of 500, scales by 0.384 and becomes 115.2 × 153.6.
    return {canvas, centredIn(canvas, selection, SplashV31Circle / std::hypot(selection.width(), selection.height()))};
  }
  case TDrawableKind::NotificationIcon: {
    const QSizeF canvas(NotificationCanvas, NotificationCanvas);
    return {canvas, centredIn(canvas, selection, NotificationLiveArea / largerSide(selection))};
  }
  case TDrawableKind::Splash:
  case TDrawableKind::SplashDark:
    break;
  }
  // Classic splashes get a canvas that is the logo itself, with no margin. For example, 300 × 200
  // becomes 144 × 96, filled completely by the target.
  const QSizeF logo = selection * (SplashLogoSide / largerSide(selection));
  return {logo, QRectF(QPointF(), logo)};
}

// The transform that puts the selection on the target rectangle (one scale for both directions).
QTransform transformOf(const QRectF& selection, const QRectF& target) {
  // The width ratio alone sets the scale, because placementOf always scales both sides of the
  // selection by one factor. Qt applies the product left to right: it moves the selection's corner
  // to the origin, scales, then moves to the target.
  const double scale = target.width() / selection.width();
  return QTransform::fromTranslate(-selection.left(), -selection.top()) * QTransform::fromScale(scale, scale) *
         QTransform::fromTranslate(target.left(), target.top());
}

// --- The shapes as they are written --------------------------------------------------------------

// A shape ready to write: its path data, fill rule and paint (in viewport units, opacity folded in).
struct TDrawnShape {
  QString PathData;
  bool EvenOdd = false;
  TVectorPaint Paint;
  // When set, the whole drawable is refused with this text.
  QString Problem;  // why the shape cannot be written
};

struct TDrawnVector {
  QSizeF Canvas;
  // Without a clip, no group element is written around the shapes.
  QString ClipData;  // empty: no clip
  std::vector<TDrawnShape> Shapes;
  // Decides whether the aapt namespace must be declared on the vector.
  bool HasGradient() const {
    return std::any_of(Shapes.begin(), Shapes.end(),
                       [](const TDrawnShape& s) { return s.Paint.Kind != TVectorPaint::TKind::Solid; });
  }
};

int pathDecimals() { return pathDataDecimals(LargestPixelsPerDp); }

// Written with the identity transform, because the rectangle is already in viewport units.
QString rectangleData(const QRectF& rect) {
  QPainterPath path;
  path.addRect(rect);
  return pathDataOf(path, QTransform(), pathDecimals());
}

QColor withOpacity(QColor color, double opacity) {
  // Multiplies into the existing alpha and clamps, so opacity above 1 cannot push alpha past 1.
  color.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
  return color;
}

// The mean of the stops' colours, each weighted by its alpha (a transparent stop adds no tint).
QColor meanColourOf(const std::vector<TGradientStop>& stops) {
  // Each channel is weighted by alpha, and the resulting alpha is the plain mean. Opaque red with
  // transparent blue gives red at alpha 0.5. Returning early at zero alpha avoids dividing by an
  // empty stop count.
  double alpha = 0, red = 0, green = 0, blue = 0;
  for (const TGradientStop& stop : stops) {
    alpha += stop.Color.alphaF();
    red += stop.Color.redF() * stop.Color.alphaF();
    green += stop.Color.greenF() * stop.Color.alphaF();
    blue += stop.Color.blueF() * stop.Color.alphaF();
  }
  if (alpha <= 0)
    return QColor(0, 0, 0, 0);
  return QColor::fromRgbF(float(red / alpha), float(green / alpha), float(blue / alpha), float(alpha / stops.size()));
}

// Only the colour is set; every other field keeps TVectorPaint's defaults.
TVectorPaint solidPaint(const QColor& color) {
  TVectorPaint paint;
  paint.Color = color;
  return paint;
}

// The paint in viewport units with the opacity folded in; a gradient without length or radius, or
// of one stop, is the solid colour it shows; without stops it shows nothing (alpha 0).
TVectorPaint mappedPaint(const TVectorPaint& paint, double opacity, const QTransform& transform) {
  if (paint.Kind == TVectorPaint::TKind::Solid)
    return solidPaint(withOpacity(paint.Color, opacity));
  if (paint.Stops.empty())
    return solidPaint(QColor(0, 0, 0, 0));
  TVectorPaint mapped = paint;
  for (TGradientStop& stop : mapped.Stops)
    stop.Offset = std::isfinite(stop.Offset) ? std::clamp(stop.Offset, 0.0, 1.0) : 0.0;
  std::stable_sort(mapped.Stops.begin(), mapped.Stops.end(),
                   [](const TGradientStop& a, const TGradientStop& b) { return a.Offset < b.Offset; });
  for (TGradientStop& stop : mapped.Stops)
    stop.Color = withOpacity(stop.Color, opacity);
  mapped.Start = transform.map(paint.Start);
  mapped.End = transform.map(paint.End);
  // Scales the radius by the square root of the determinant, which for a uniform scale s is s. For
  // example, scale 0.5 turns a radius of 40 into 20.
  mapped.Radius = paint.Radius * std::sqrt(std::abs(transform.determinant()));
  // The smallest step the written decimals can show; any shorter length or radius would be written
  // as zero.
  const double least = std::pow(10.0, -pathDecimals());
  // Android refuses a radial gradient without radius; the tests are written so a NaN fails them.
  const bool degenerate = paint.Kind == TVectorPaint::TKind::Linear ? !(QLineF(mapped.Start, mapped.End).length() >= least)
                                                                     : !(mapped.Radius >= least);
  // After sorting, back() is the stop with the highest offset, and its colour stands in for the
  // whole gradient.
  if (degenerate || mapped.Stops.size() == 1)
    return solidPaint(mapped.Stops.back().Color);
  return mapped;
}

bool showsNothing(const TVectorPaint& paint) {
  if (paint.Kind == TVectorPaint::TKind::Solid)
    return paint.Color.alpha() == 0;
  // A gradient with no stops also counts as showing nothing, because all_of is true on an empty
  // range.
  return std::all_of(paint.Stops.begin(), paint.Stops.end(), [](const TGradientStop& s) { return s.Color.alpha() == 0; });
}

}  // namespace

QString drawableCaption(TDrawableKind kind) { return QString::fromLatin1(infoOf(kind).Caption); }
QString drawableFolder(TDrawableKind kind) { return QString::fromLatin1(infoOf(kind).Folder); }
int drawableFolderApi(TDrawableKind kind) { return infoOf(kind).FolderApi; }

namespace {

TDrawnShape drawnShape(const TVectorShape& shape, QPainterPath outline, const QTransform& transform,
                       bool solidNonZero) {
  TDrawnShape drawn;
  // A negative or NaN opacity becomes 0, which makes the shape show nothing.
  drawn.Paint = mappedPaint(shape.Paint, shape.Opacity >= 0 ? shape.Opacity : 0, transform);
  if (showsNothing(drawn.Paint))
    return drawn;
  // Set only for classic splashes: gradients become their mean colour there, and the outline must
  // be rewritten for the nonzero rule.
  if (solidNonZero) {
    if (drawn.Paint.Kind != TVectorPaint::TKind::Solid)
      drawn.Paint = solidPaint(meanColourOf(drawn.Paint.Stops));
    const std::optional<QPainterPath> nonZero = nonZeroEquivalent(outline);
    if (!nonZero) {
      drawn.Problem = QStringLiteral("a shape crosses itself too often to be written without the even-odd rule");
      return drawn;
    }
    outline = *nonZero;
  }
  // Read after any conversion, so a nonzero equivalent is written without fillType.
  drawn.EvenOdd = outline.fillRule() == Qt::OddEvenFill;
  drawn.PathData = pathDataOf(outline, QTransform(), pathDecimals());
  return drawn;
}

// The part's shapes placed on the target and clipped to what shows of it; the reason when a shape
// cannot be written.
QString placeShapes(const TArtPart& part, const TPlacement& placement, bool solidNonZero, TDrawnVector& drawn) {
  const QTransform transform = transformOf(part.Selection, placement.Target);
  const QRectF canvas(QPointF(), placement.Canvas);
  // Only the part of the target inside the canvas shows; this is written as the clip and used to
  // drop unseen shapes.
  const QRectF shown = placement.Target.intersected(canvas);
  const QRectF reach = canvas.adjusted(-FarthestReach, -FarthestReach, FarthestReach, FarthestReach);
  drawn.Canvas = placement.Canvas;
  drawn.ClipData = rectangleData(shown);
  // Only path data is counted, so the check stops early before building a file that is certainly
  // too large. drawableXml checks the whole file again afterwards.
  qsizetype pathBytes = 0;  // stops early a file that would be far too large
  for (const TVectorShape& shape : part.Art.Shapes) {
    QPainterPath outline = transform.map(shape.Outline);
    // The fill rule is set again from the source outline, so the mapped path keeps it.
    outline.setFillRule(shape.Outline.fillRule());
    const QRectF bounds = outline.controlPointRect();
    // Tested before the reach, so a distant shape that cannot show is skipped instead of failing
    // the drawable.
    if (!bounds.intersects(shown))
      continue;
    if (!reach.contains(bounds))
      return QStringLiteral("a shape reaches too far beyond the picture");
    TDrawnShape written = drawnShape(shape, outline, transform, solidNonZero);
    if (!written.Problem.isEmpty())
      return written.Problem;
    if (showsNothing(written.Paint) || written.PathData.isEmpty())
      continue;
    pathBytes += written.PathData.size();
    if (pathBytes > DrawableByteLimit)
      return QStringLiteral("the file would be too large (more than %1 KB)").arg(DrawableByteLimit / 1024);
    drawn.Shapes.push_back(std::move(written));
  }
  return QString();
}

QString partProblem(const TArtPart& part) {
  const TVectorArt& art = part.Art;
  if (art.IsEmpty())
    return QStringLiteral("the picture has no shapes");
  if (!(art.Width > 0 && art.Height > 0 && std::isfinite(art.Width) && std::isfinite(art.Height)))
    return QStringLiteral("the picture has no size");
  const QRectF& s = part.Selection;
  // Summing the four values lets a single isfinite call catch a NaN or infinity in any of them.
  if (!(s.width() > 0 && s.height() > 0 && std::isfinite(s.left() + s.top() + s.width() + s.height())))
    return QStringLiteral("the selection is empty");
  // Tolerance of a millionth of the larger side, so 0.001 for art 1000 wide, allowing selections
  // that overshoot the edge by rounding.
  const double slack = 1e-6 * std::max(art.Width, art.Height);
  if (s.left() < -slack || s.top() < -slack || s.right() > art.Width + slack || s.bottom() > art.Height + slack)
    return QStringLiteral("the selection is not inside the picture");
  return QString();
}

QString colourText(const QColor& color) {
  const QColor rgb = color.toRgb();
  // Opaque colours are written as #RRGGBB and others as #AARRGGBB, alpha first as Android reads
  // them, in upper case.
  return (rgb.alpha() == 255 ? rgb.name(QColor::HexRgb) : rgb.name(QColor::HexArgb)).toUpper();
}

QString dpText(double value) { return pathNumberText(value, pathDecimals()) + QStringLiteral("dp"); }

// --- XML -----------------------------------------------------------------------------------------

class TDrawableWriter {
public:
  // Use in this order: construct, call Vector with root true or call Splash once, then call Finish
  // once.
  TDrawableWriter();
  QByteArray Finish();
  void Vector(const TDrawnVector& drawn, bool root);
  void Splash(const QColor& background, const TDrawnVector& logo);

private:
  // Every attribute written this way lands in the Android namespace; the aapt attribute "name" is
  // written directly instead.
  void Attribute(const QString& name, const QString& value) { FXml.writeAttribute(AndroidXmlNamespace, name, value); }
  void Shape(const TDrawnShape& shape);
  void Gradient(const TVectorPaint& paint);

  QByteArray FBytes;
  QXmlStreamWriter FXml;
};

TDrawableWriter::TDrawableWriter() : FXml(&FBytes) {
  FXml.setAutoFormatting(true);
  FXml.setAutoFormattingIndent(2);
  FXml.writeStartDocument();
}

QByteArray TDrawableWriter::Finish() {
  FXml.writeEndDocument();
  // Guarantees that the file ends with a newline.
  if (!FBytes.endsWith('\n'))
    FBytes += '\n';
  return FBytes;
}

void TDrawableWriter::Vector(const TDrawnVector& drawn, bool root) {
  FXml.writeStartElement(QStringLiteral("vector"));
  // A nested vector inside Splash relies on the layer-list's declaration of the android namespace.
  if (root)
    FXml.writeNamespace(AndroidXmlNamespace, QStringLiteral("android"));
  if (drawn.HasGradient())
    FXml.writeNamespace(AaptXmlNamespace, QStringLiteral("aapt"));
  // Width and height in dp equal the viewport numbers, so one viewport unit is one dp.
  Attribute(QStringLiteral("width"), dpText(drawn.Canvas.width()));
  Attribute(QStringLiteral("height"), dpText(drawn.Canvas.height()));
  Attribute(QStringLiteral("viewportWidth"), pathNumberText(drawn.Canvas.width(), pathDecimals()));
  Attribute(QStringLiteral("viewportHeight"), pathNumberText(drawn.Canvas.height(), pathDecimals()));
  if (!drawn.ClipData.isEmpty()) {
    // One group holds the clip and all the shapes, so the clip applies to every shape.
    FXml.writeStartElement(QStringLiteral("group"));
    FXml.writeEmptyElement(QStringLiteral("clip-path"));
    Attribute(QStringLiteral("pathData"), drawn.ClipData);
  }
  for (const TDrawnShape& shape : drawn.Shapes)
    Shape(shape);
  if (!drawn.ClipData.isEmpty())
    FXml.writeEndElement();
  FXml.writeEndElement();
}

void TDrawableWriter::Shape(const TDrawnShape& shape) {
  const bool solid = shape.Paint.Kind == TVectorPaint::TKind::Solid;
  if (solid)
    FXml.writeEmptyElement(QStringLiteral("path"));
  else
    FXml.writeStartElement(QStringLiteral("path"));
  if (solid)
    Attribute(QStringLiteral("fillColor"), colourText(shape.Paint.Color));
  if (shape.EvenOdd)
    Attribute(QStringLiteral("fillType"), QStringLiteral("evenOdd"));
  Attribute(QStringLiteral("pathData"), shape.PathData);
  if (solid)
    return;
  FXml.writeStartElement(AaptXmlNamespace, QStringLiteral("attr"));
  FXml.writeAttribute(QStringLiteral("name"), QStringLiteral("android:fillColor"));
  Gradient(shape.Paint);
  // Closes aapt:attr and then the path.
  FXml.writeEndElement();
  FXml.writeEndElement();
}

void TDrawableWriter::Gradient(const TVectorPaint& paint) {
  const int d = pathDecimals();
  FXml.writeStartElement(QStringLiteral("gradient"));
  if (paint.Kind == TVectorPaint::TKind::Linear) {
    Attribute(QStringLiteral("type"), QStringLiteral("linear"));
    Attribute(QStringLiteral("startX"), pathNumberText(paint.Start.x(), d));
    Attribute(QStringLiteral("startY"), pathNumberText(paint.Start.y(), d));
    Attribute(QStringLiteral("endX"), pathNumberText(paint.End.x(), d));
    Attribute(QStringLiteral("endY"), pathNumberText(paint.End.y(), d));
  } else {
    Attribute(QStringLiteral("type"), QStringLiteral("radial"));
    // For a radial gradient, Start holds the centre.
    Attribute(QStringLiteral("centerX"), pathNumberText(paint.Start.x(), d));
    Attribute(QStringLiteral("centerY"), pathNumberText(paint.Start.y(), d));
    Attribute(QStringLiteral("gradientRadius"), pathNumberText(paint.Radius, d));
  }
  Attribute(QStringLiteral("tileMode"), QStringLiteral("clamp"));
  for (const TGradientStop& stop : paint.Stops) {
    FXml.writeEmptyElement(QStringLiteral("item"));
    Attribute(QStringLiteral("offset"), pathNumberText(stop.Offset, OffsetDecimals));
    Attribute(QStringLiteral("color"), colourText(stop.Color));
  }
  FXml.writeEndElement();
}

void TDrawableWriter::Splash(const QColor& background, const TDrawnVector& logo) {
  FXml.writeStartElement(QStringLiteral("layer-list"));
  FXml.writeNamespace(AndroidXmlNamespace, QStringLiteral("android"));
  FXml.writeStartElement(QStringLiteral("item"));
  FXml.writeStartElement(QStringLiteral("shape"));
  Attribute(QStringLiteral("shape"), QStringLiteral("rectangle"));
  FXml.writeEmptyElement(QStringLiteral("solid"));
  Attribute(QStringLiteral("color"), colourText(background));
  // The open solid element closes itself, so these two calls close the shape and then the first
  // item.
  FXml.writeEndElement();
  FXml.writeEndElement();
  FXml.writeStartElement(QStringLiteral("item"));
  Attribute(QStringLiteral("gravity"), QStringLiteral("center"));
  Vector(logo, false);
  FXml.writeEndElement();
  FXml.writeEndElement();
}

}  // namespace

namespace {

struct TBuilt {
  QByteArray Xml;
  QString Reason;
};

bool isClassicSplash(TDrawableKind kind) { return kind == TDrawableKind::Splash || kind == TDrawableKind::SplashDark; }

const TArtPart& partOf(TDrawableKind kind, const TDrawableSources& sources) {
  switch (kind) {
  case TDrawableKind::AdaptiveMonochrome:
  case TDrawableKind::NotificationIcon:
    return sources.Silhouette;
  case TDrawableKind::AdaptiveBackground:
    // Dereferenced without a check: buildDrawable handles a missing BackgroundPicture before
    // calling this function.
    return *sources.BackgroundPicture;
  case TDrawableKind::SplashDark:
  case TDrawableKind::SplashV31Dark:
    // A dark kind uses the normal logo when no dark one is given.
    return sources.DarkLogo ? *sources.DarkLogo : sources.Logo;
  default:
    return sources.Logo;
  }
}

// A plain 108 dp square of the colour, with no clip group and no art part involved.
TBuilt backgroundColour(const QColor& color) {
  TDrawnVector drawn;
  drawn.Canvas = QSizeF(AdaptiveCanvas, AdaptiveCanvas);
  drawn.Shapes.push_back({rectangleData(QRectF(QPointF(), drawn.Canvas)), false, solidPaint(color), QString()});
  TDrawableWriter writer;
  writer.Vector(drawn, true);
  return {writer.Finish(), QString()};
}

TBuilt buildDrawable(TDrawableKind kind, const TDrawableSources& sources) {
  if (kind == TDrawableKind::AdaptiveBackground && !sources.BackgroundPicture)
    return backgroundColour(sources.AdaptiveBackground);
  const bool scaled = kind == TDrawableKind::AdaptiveForeground || kind == TDrawableKind::AdaptiveMonochrome;
  // Applies only to the kinds whose placement uses the percentage; the other kinds ignore it.
  if (scaled && (sources.AdaptiveScalePercent < 1 || sources.AdaptiveScalePercent > 100))
    return {QByteArray(), QStringLiteral("the adaptive icon's scale %1 % is not between 1 and 100 %")
                              .arg(sources.AdaptiveScalePercent)};
  const TArtPart& part = partOf(kind, sources);
  if (const QString problem = partProblem(part); !problem.isEmpty())
    return {QByteArray(), problem};
  const TPlacement placement = placementOf(kind, part.Selection.size(), sources.AdaptiveScalePercent);
  TDrawnVector drawn;
  // Only the classic splash kinds ask for solid paints and nonzero outlines.
  if (const QString problem = placeShapes(part, placement, isClassicSplash(kind), drawn); !problem.isEmpty())
    return {QByteArray(), problem};
  TDrawableWriter writer;
  if (kind == TDrawableKind::Splash)
    writer.Splash(sources.SplashBackground, drawn);
  else if (kind == TDrawableKind::SplashDark)
    writer.Splash(sources.SplashBackgroundDark, drawn);
  else
    writer.Vector(drawn, true);
  return {writer.Finish(), QString()};
}

}  // namespace

TDrawableText drawableXml(TDrawableKind kind, const TDrawableSources& sources) {
  TBuilt built = buildDrawable(kind, sources);
  // Rounds the size up to whole KB, so 2049 bytes is reported as 3 KB.
  if (built.Reason.isEmpty() && built.Xml.size() > DrawableByteLimit)
    built.Reason = QStringLiteral("the file would be too large (%1 KB, at most %2 KB)")
                       .arg((built.Xml.size() + 1023) / 1024)
                       .arg(DrawableByteLimit / 1024);
  if (!built.Reason.isEmpty())
    return {QByteArray(), QStringLiteral("The %1 cannot be made: %2").arg(drawableCaption(kind), built.Reason)};
  return {built.Xml, QString()};
}
