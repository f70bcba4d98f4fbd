/*
 * Renders an Android drawable's XML bytes into an image, refusing anything outside a narrow set of
 * elements and attributes. TTreeReader first turns the bytes into a TNode tree. It maps each
 * namespace to a fixed prefix and stops at the first unknown namespace or at the depth and element
 * limits. TDrawableRenderer then walks that tree from DrawRoot into vectors, groups, paths,
 * gradients and layer-list items. Each step checks its node with Check before drawing and saves
 * and restores the one shared QPainter around its changes. Every failure goes through Fail, which
 * keeps only the first message; renderDrawable returns that message and no image.
 */
#include "vector/DrawableRender.h"

#include "vector/Drawables.h"
#include "vector/PathData.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QXmlStreamReader>
#include <cmath>
#include <algorithm>
#include <vector>

namespace {

// The root element is read at depth 1, so a depth above this is refused and at most 32 levels of
// nesting are accepted.
const int MaxDepth = 32;
// Counted over the whole tree through FElements, which is raised before the comparison, so element
// number 100001 is the first one refused.
const int MaxElements = 100000;
// Either side of the requested image above this many pixels is refused in renderDrawable before
// any XML is read.
const int MaxImageSide = 8192;

// --- The element tree ----------------------------------------------------------------------------

// An element of the file: its name ("vector", "aapt:attr"), attributes by prefixed name
// ("android:pathData", "name") and children in order.
struct TNode {
  // The element name with its namespace replaced by a fixed prefix from prefixed, not the prefix
  // the file itself used.
  QString Name;
  // Kept in file order with prefixed names; unprefixed attributes such as "name" keep their bare
  // name.
  std::vector<std::pair<QString, QString>> Attributes;
  std::vector<TNode> Children;

  // Linear search that returns the first attribute with this key. The pointer stays valid only
  // while Attributes is not changed.
  const QString* Attribute(const QString& key) const {
    for (const auto& [name, value] : Attributes)
      if (name == key)
        return &value;
    return nullptr;
  }
};

// Maps a namespace URI to the prefix the renderer compares against, whatever prefix the file
// declared. For example, an attribute a:width, where a is bound to the Android namespace, becomes
// "android:width". An empty URI keeps the bare name. Any other URI clears known, and the reader
// refuses the element.
QString prefixed(const QStringView& namespaceUri, const QStringView& name, bool& known) {
  known = true;
  if (namespaceUri.isEmpty())
    return name.toString();
  if (namespaceUri == AndroidXmlNamespace)
    return QStringLiteral("android:") + name.toString();
  if (namespaceUri == AaptXmlNamespace)
    return QStringLiteral("aapt:") + name.toString();
  known = false;
  return name.toString();
}

// Builds a TNode tree from the XML in one pass; Read must be called once and Error read after it
// returns false.
class TTreeReader {
public:
  explicit TTreeReader(const QByteArray& xml) : FXml(xml) {}
  bool Read(TNode& root);
  const QString& Error() const { return FError; }

private:
  // Expects the stream to stand on this element's start tag. Text and other tokens between child
  // elements are passed over by readNextStartElement.
  bool ReadElement(TNode& node, int depth);

  QXmlStreamReader FXml;
  QString FError;
  // Elements seen so far across all recursion levels, compared with MaxElements.
  int FElements = 0;
};

bool TTreeReader::ReadElement(TNode& node, int depth) {
  bool known = false;
  node.Name = prefixed(FXml.namespaceUri(), FXml.name(), known);
  // The namespace is checked first, so an unknown namespace is reported even when the limits are
  // also exceeded.
  if (!known || depth > MaxDepth || ++FElements > MaxElements) {
    FError = !known ? QStringLiteral("the element <%1> is in an unknown namespace").arg(node.Name)
                    : QStringLiteral("the file has too many or too deeply nested elements");
    return false;
  }
  for (const QXmlStreamAttribute& a : FXml.attributes()) {
    // known is reused here; the element's own check above has already passed.
    const QString key = prefixed(a.namespaceUri(), a.name(), known);
    if (!known) {
      FError = QStringLiteral("the attribute %1 of <%2> is in an unknown namespace").arg(key, node.Name);
      return false;
    }
    node.Attributes.emplace_back(key, a.value().toString());
  }
  // Returns false at this element's end tag or on a stream error; hasError below tells these two
  // cases apart.
  while (FXml.readNextStartElement()) {
    // Recursing into back() is allowed because only the child's own Children grows during the
    // call, never this node's vector.
    node.Children.emplace_back();
    if (!ReadElement(node.Children.back(), depth + 1))
      return false;
  }
  return !FXml.hasError();
}

bool TTreeReader::Read(TNode& root) {
  // Reaching the end of the input with no element (empty input) gives "holds no element" rather
  // than a syntax message.
  if (!FXml.readNextStartElement()) {
    FError = FXml.hasError() && FXml.error() != QXmlStreamReader::PrematureEndOfDocumentError
                 ? QStringLiteral("the XML is not well formed (%1)").arg(FXml.errorString())
                 : QStringLiteral("the file holds no element");
    return false;
  }
  if (ReadElement(root, 1)) {
    // Reads past the root to the end so that content after it, such as a second root or broken
    // markup, still fails the file.
    while (!FXml.atEnd())
      FXml.readNext();
    if (!FXml.hasError())
      return true;
  }
  // An error already set by ReadElement is more specific than the stream's own message and is
  // kept.
  if (FError.isEmpty())
    FError = QStringLiteral("the XML is not well formed (%1)").arg(FXml.errorString());
  return false;
}

// --- Values ----------------------------------------------------------------------------------------

bool colourOf(const QString& text, QColor& color) {
  static const QString digits = QStringLiteral("0123456789abcdefABCDEF");
  // Accepts only literal "#" colours, case-insensitive, with 3, 4, 6 or 8 hex digits. Alpha comes
  // first, as in Android's #ARGB and #AARRGGBB.
  if (!text.startsWith(QLatin1Char('#')))
    return false;
  const QString hex = text.mid(1);
  for (QChar c : hex)
    if (!digits.contains(c))
      return false;
  const auto channel = [&](int at, int width) {
    const int v = hex.mid(at, width).toInt(nullptr, 16);
    // A single digit is widened by 17, so "f" gives 255 and "8" gives 136. "#8F00" therefore
    // becomes alpha 136, red 255, green 0 and blue 0.
    return width == 1 ? v * 17 : v;
  };
  switch (hex.size()) {
  case 3: color = QColor(channel(0, 1), channel(1, 1), channel(2, 1)); return true;
  case 4: color = QColor(channel(1, 1), channel(2, 1), channel(3, 1), channel(0, 1)); return true;
  case 6: color = QColor(channel(0, 2), channel(2, 2), channel(4, 2)); return true;
  case 8: color = QColor(channel(2, 2), channel(4, 2), channel(6, 2), channel(0, 2)); return true;
  // Also catches a bare "#", whose digit string is empty.
  default: return false;
  }
}

}  // namespace

namespace {

// --- Drawing -----------------------------------------------------------------------------------------

class TDrawableRenderer {
public:
  // The renderer draws through the caller's painter. pixelsPerDp is needed only to size centred
  // layer-list items.
  TDrawableRenderer(QPainter& painter, double pixelsPerDp) : FPainter(painter), FPixelsPerDp(pixelsPerDp) {}
  bool DrawRoot(const TNode& root, const QRectF& bounds);
  const QString& Error() const { return FError; }

private:
  bool Fail(const QString& error);
  bool Check(const TNode& node, std::initializer_list<const char*> attributes, std::initializer_list<const char*> children);
  bool Number(const TNode& node, const char* key, double& value, bool dp = false);
  bool Colour(const TNode& node, const char* key, QColor& color);
  bool IntrinsicSize(const TNode& node, QSizeF& size);
  bool DrawVector(const TNode& vector, const QRectF& bounds);
  bool DrawChildren(const TNode& group);
  bool PathOf(const TNode& node, QPainterPath& path);
  bool DrawPath(const TNode& path);
  bool FillOf(const TNode& path, QBrush& brush);
  bool GradientOf(const TNode& gradient, QBrush& brush);
  bool DrawLayerList(const TNode& list, const QRectF& bounds);
  bool DrawItem(const TNode& item, const QRectF& bounds);
  bool DrawShape(const TNode& shape, const QRectF& bounds);

  QPainter& FPainter;
  double FPixelsPerDp;
  QString FError;
};

// Always returns false, so callers can write "return Fail(...)". The first message wins, so the
// innermost failure is the one reported up the recursion.
bool TDrawableRenderer::Fail(const QString& error) {
  if (FError.isEmpty())
    FError = error;
  return false;
}

// The element holds only the attributes and child elements named, and no reference to a resource.
bool TDrawableRenderer::Check(const TNode& node, std::initializer_list<const char*> attributes,
                              std::initializer_list<const char*> children) {
  // Attributes are checked in file order, and the first offending attribute or value is the one
  // reported. Required attributes are not checked here; Number and Colour refuse those when they
  // are missing.
  for (const auto& [name, value] : node.Attributes) {
    const QString& attribute = name;  // clang 14 cannot capture a structured binding
    if (std::none_of(attributes.begin(), attributes.end(),
                     [&attribute](const char* a) { return attribute == QLatin1String(a); }))
      return Fail(QStringLiteral("the attribute %1 of <%2> is not one the renderer reads").arg(name, node.Name));
    // Values starting with "@" or "?" point to resources or theme attributes the renderer cannot
    // resolve, so they are refused whatever the attribute.
    if (value.startsWith(QLatin1Char('@')) || value.startsWith(QLatin1Char('?')))
      return Fail(QStringLiteral("<%1> refers to another resource (%2=\"%3\")").arg(node.Name, name, value));
  }
  for (const TNode& child : node.Children)
    if (std::none_of(children.begin(), children.end(), [&](const char* c) { return child.Name == QLatin1String(c); }))
      return Fail(QStringLiteral("<%1> inside <%2> is not an element the renderer reads").arg(child.Name, node.Name));
  return true;
}

// A number attribute (with "dp" when dp is set); false when it is missing or not a number.
bool TDrawableRenderer::Number(const TNode& node, const char* key, double& value, bool dp) {
  const QString* text = node.Attribute(QLatin1String(key));
  if (!text)
    return Fail(QStringLiteral("<%1> has no %2").arg(node.Name, QLatin1String(key)));
  QString number = *text;
  // The suffix must be exactly "dp". For example, "12dp" gives 12, while "12px" or a bare "12"
  // fails when dp is set.
  if (dp && !number.endsWith(QLatin1String("dp")))
    return Fail(QStringLiteral("%1=\"%2\" of <%3> is not in dp").arg(QLatin1String(key), *text, node.Name));
  if (dp)
    number.chop(2);
  bool ok = false;
  value = number.toDouble(&ok);
  // Any non-finite result is refused as well, so no NaN or infinity reaches the painter's scale or
  // the geometry.
  if (!ok || !std::isfinite(value))
    return Fail(QStringLiteral("%1=\"%2\" of <%3> is not a number").arg(QLatin1String(key), *text, node.Name));
  return true;
}

bool TDrawableRenderer::Colour(const TNode& node, const char* key, QColor& color) {
  const QString* text = node.Attribute(QLatin1String(key));
  if (text && colourOf(*text, color))
    return true;
  // Distinguishes a missing attribute from one whose text colourOf does not accept.
  return Fail(text ? QStringLiteral("%1=\"%2\" of <%3> is not a colour").arg(QLatin1String(key), *text, node.Name)
                   : QStringLiteral("<%1> has no %2").arg(node.Name, QLatin1String(key)));
}

// Only these two root kinds are drawn; any other root fails the whole file.
bool TDrawableRenderer::DrawRoot(const TNode& root, const QRectF& bounds) {
  if (root.Name == QLatin1String("vector"))
    return DrawVector(root, bounds);
  if (root.Name == QLatin1String("layer-list"))
    return DrawLayerList(root, bounds);
  return Fail(QStringLiteral("<%1> is not a drawable the renderer reads").arg(root.Name));
}

// Both sizes must carry "dp" and be positive. A NaN cannot slip through because the comparison is
// written in negated form.
bool TDrawableRenderer::IntrinsicSize(const TNode& vector, QSizeF& size) {
  double width = 0, height = 0;
  if (!Number(vector, "android:width", width, true) || !Number(vector, "android:height", height, true))
    return false;
  if (!(width > 0 && height > 0))
    return Fail(QStringLiteral("<%1> has no size").arg(vector.Name));
  size = QSizeF(width, height);
  return true;
}

bool TDrawableRenderer::DrawVector(const TNode& vector, const QRectF& bounds) {
  if (!Check(vector, {"android:width", "android:height", "android:viewportWidth", "android:viewportHeight"},
             {"group", "path", "clip-path"}))
    return false;
  QSizeF size;
  double viewportWidth = 0, viewportHeight = 0;
  // The intrinsic size is required and checked here, but the drawing is stretched to bounds; only
  // the viewport maps path units to pixels.
  if (!IntrinsicSize(vector, size) || !Number(vector, "android:viewportWidth", viewportWidth) ||
      !Number(vector, "android:viewportHeight", viewportHeight))
    return false;
  if (!(viewportWidth > 0 && viewportHeight > 0))
    return Fail(QStringLiteral("<vector> has an empty viewport"));
  FPainter.save();
  FPainter.translate(bounds.topLeft());
  // The scale may differ per axis when bounds and viewport do not share an aspect ratio. For
  // example, a 108-unit viewport in a 432-pixel image scales by 4.
  FPainter.scale(bounds.width() / viewportWidth, bounds.height() / viewportHeight);
  const bool drawn = DrawChildren(vector);
  FPainter.restore();
  return drawn;
}

// The children of a vector or group in order; a clip-path clips what follows it in its group.
bool TDrawableRenderer::DrawChildren(const TNode& group) {
  // Each group's save and restore confines a clip-path to the rest of its own group, leaving the
  // siblings that follow the group unclipped.
  FPainter.save();
  bool drawn = true;
  for (const TNode& child : group.Children) {
    if (child.Name == QLatin1String("group")) {
      // Groups may carry no attributes, so no transform is ever applied to them.
      drawn = Check(child, {}, {"group", "path", "clip-path"}) && DrawChildren(child);
    } else if (child.Name == QLatin1String("clip-path")) {
      QPainterPath clip;
      drawn = Check(child, {"android:pathData"}, {}) && PathOf(child, clip);
      if (drawn)
        FPainter.setClipPath(clip, Qt::IntersectClip);
    } else {
      // Check on the parent allowed only group, clip-path and path, so every remaining child is a
      // path.
      drawn = DrawPath(child);
    }
    // Stops at the first failure; the restore below still runs, so the painter's save stack stays
    // balanced.
    if (!drawn)
      break;
  }
  FPainter.restore();
  return drawn;
}

}  // namespace

namespace {

bool TDrawableRenderer::PathOf(const TNode& node, QPainterPath& path) {
  const QString* data = node.Attribute(QStringLiteral("android:pathData"));
  if (!data)
    return Fail(QStringLiteral("<%1> has no android:pathData").arg(node.Name));
  // pathFromData reports failure through a non-empty Error, whose text is passed on inside this
  // node's message.
  const TPathDataRead read = pathFromData(*data);
  if (!read.Error.isEmpty())
    return Fail(QStringLiteral("the pathData of <%1>: %2").arg(node.Name, read.Error));
  path = read.Path;
  return true;
}

bool TDrawableRenderer::DrawPath(const TNode& node) {
  if (!Check(node, {"android:pathData", "android:fillColor", "android:fillType", "android:fillAlpha"}, {"aapt:attr"}))
    return false;
  QPainterPath path;
  if (!PathOf(node, path))
    return false;
  const QString* fillType = node.Attribute(QStringLiteral("android:fillType"));
  if (fillType && *fillType != QLatin1String("evenOdd") && *fillType != QLatin1String("nonZero"))
    return Fail(QStringLiteral("fillType=\"%1\" is neither nonZero nor evenOdd").arg(*fillType));
  // A missing fillType means nonZero, which is Qt's winding fill.
  path.setFillRule(fillType && *fillType == QLatin1String("evenOdd") ? Qt::OddEvenFill : Qt::WindingFill);
  double alpha = 1;
  // fillAlpha is optional with a default of 1, but when it is present it must parse as a number.
  if (node.Attribute(QStringLiteral("android:fillAlpha")) && !Number(node, "android:fillAlpha", alpha))
    return false;
  QBrush brush(Qt::NoBrush);
  if (!FillOf(node, brush))
    return false;
  FPainter.save();
  // Paths only fill; no stroke attributes are accepted, so the pen is switched off.
  FPainter.setRenderHint(QPainter::Antialiasing, true);
  FPainter.setPen(Qt::NoPen);
  FPainter.setBrush(brush);
  // Multiplies into the current opacity, and an out-of-range fillAlpha is clamped into 0..1 first.
  FPainter.setOpacity(FPainter.opacity() * std::clamp(alpha, 0.0, 1.0));
  FPainter.drawPath(path);
  FPainter.restore();
  return true;
}

// The path's fill: its fillColor attribute or an inline gradient; none (no brush) without either.
bool TDrawableRenderer::FillOf(const TNode& path, QBrush& brush) {
  const bool attribute = path.Attribute(QStringLiteral("android:fillColor")) != nullptr;
  // The attribute and each child count as one fill source, and more than one in total is refused.
  // DrawPath's Check allows only aapt:attr children.
  if (path.Children.size() + (attribute ? 1 : 0) > 1)
    return Fail(QStringLiteral("a <path> has more than one fill colour"));
  if (attribute) {
    QColor color;
    if (!Colour(path, "android:fillColor", color))
      return false;
    brush = QBrush(color);
    return true;
  }
  // A path with neither fill source keeps Qt::NoBrush, so it draws nothing but still counts as
  // drawn.
  if (path.Children.empty())
    return true;
  const TNode& attr = path.Children.front();
  const QString* name = attr.Attribute(QStringLiteral("name"));
  // The aapt:attr must name android:fillColor and hold exactly one gradient; any other shape of
  // this element is refused.
  if (!Check(attr, {"name"}, {"gradient"}) || !name || *name != QLatin1String("android:fillColor") ||
      attr.Children.size() != 1)
    return Fail(QStringLiteral("<aapt:attr> is not one gradient for android:fillColor"));
  return GradientOf(attr.Children.front(), brush);
}

bool TDrawableRenderer::GradientOf(const TNode& node, QBrush& brush) {
  if (!Check(node, {"android:type", "android:startX", "android:startY", "android:endX", "android:endY",
                    "android:centerX", "android:centerY", "android:gradientRadius", "android:tileMode"},
             {"item"}))
    return false;
  const QString* tileMode = node.Attribute(QStringLiteral("android:tileMode"));
  if (tileMode && *tileMode != QLatin1String("clamp"))
    return Fail(QStringLiteral("tileMode=\"%1\" is not clamp").arg(*tileMode));
  // Gradient coordinates are used unchanged in viewport units, because DrawVector's scale is
  // already on the painter.
  QGradientStops stops;
  for (const TNode& item : node.Children) {
    double offset = 0;
    QColor color;
    if (!Check(item, {"android:offset", "android:color"}, {}) || !Number(item, "android:offset", offset) ||
        !Colour(item, "android:color", color))
      return false;
    // Offsets outside 0..1 are clamped rather than refused.
    stops.append({std::clamp(offset, 0.0, 1.0), color});
  }
  if (stops.size() < 2)
    return Fail(QStringLiteral("a <gradient> has fewer than two items"));
  const QString* type = node.Attribute(QStringLiteral("android:type"));
  double a = 0, b = 0, c = 0, d = 0;
  // A missing android:type means linear, and all four end coordinates are then required.
  if (!type || *type == QLatin1String("linear")) {
    if (!Number(node, "android:startX", a) || !Number(node, "android:startY", b) ||
        !Number(node, "android:endX", c) || !Number(node, "android:endY", d))
      return false;
    QLinearGradient gradient(a, b, c, d);
    gradient.setStops(stops);
    // Component interpolation is used here for the same reason the comment on the radial case
    // below gives.
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    brush = QBrush(gradient);
    return true;
  }
  if (*type != QLatin1String("radial"))
    return Fail(QStringLiteral("a <gradient> of type \"%1\" is not one the renderer reads").arg(*type));
  if (!Number(node, "android:centerX", a) || !Number(node, "android:centerY", b) ||
      !Number(node, "android:gradientRadius", c))
    return false;
  // The negated test refuses a zero, negative or NaN radius.
  if (!(c > 0))
    return Fail(QStringLiteral("a radial <gradient> has no radius"));
  QRadialGradient gradient(QPointF(a, b), c);
  gradient.setStops(stops);
  // Android, like the art's own brush, blends a gradient's colours and alpha each on its own.
  gradient.setInterpolationMode(QGradient::ComponentInterpolation);
  brush = QBrush(gradient);
  return true;
}

bool TDrawableRenderer::DrawLayerList(const TNode& list, const QRectF& bounds) {
  if (!Check(list, {}, {"item"}))
    return false;
  // Required for every layer-list, even one without centred items; a NaN fails here too.
  if (!(FPixelsPerDp > 0))
    return Fail(QStringLiteral("a <layer-list> needs the pixels per dp"));
  for (const TNode& item : list.Children)
    if (!DrawItem(item, bounds))
      return false;
  return true;
}

// An item over the whole bounds, or with gravity "center" at its own size in the middle of them.
bool TDrawableRenderer::DrawItem(const TNode& item, const QRectF& bounds) {
  if (!Check(item, {"android:gravity", "android:width", "android:height"}, {"shape", "vector"}))
    return false;
  // Each item holds exactly one shape or vector; the first element of the item's body is not
  // enough.
  if (item.Children.size() != 1)
    return Fail(QStringLiteral("an <item> does not hold exactly one drawable"));
  const TNode& drawable = item.Children.front();
  const QString* gravity = item.Attribute(QStringLiteral("android:gravity"));
  if (gravity && *gravity != QLatin1String("center"))
    return Fail(QStringLiteral("gravity=\"%1\" is not one the renderer reads").arg(*gravity));
  QRectF area = bounds;
  // Gravity resizes only a vector; a centred shape still fills the whole bounds.
  if (gravity && drawable.Name == QLatin1String("vector")) {
    QSizeF size;
    if (!IntrinsicSize(drawable, size))
      return false;
    if (item.Attribute(QStringLiteral("android:width")) && !Number(item, "android:width", size.rwidth(), true))
      return false;
    if (item.Attribute(QStringLiteral("android:height")) && !Number(item, "android:height", size.rheight(), true))
      return false;
    // For example, a 144 dp vector at 2 pixels per dp becomes 288 × 288 pixels. Centred in 1080 ×
    // 1920 bounds, its top-left lands at (396, 816).
    area = QRectF(QPointF(), size * FPixelsPerDp);
    area.moveCenter(bounds.center());
  }
  return drawable.Name == QLatin1String("vector") ? DrawVector(drawable, area) : DrawShape(drawable, area);
}

bool TDrawableRenderer::DrawShape(const TNode& shape, const QRectF& bounds) {
  const QString* kind = shape.Attribute(QStringLiteral("android:shape"));
  // A missing android:shape is taken as a rectangle. The shape must hold exactly one solid child.
  if (!Check(shape, {"android:shape"}, {"solid"}) || (kind && *kind != QLatin1String("rectangle")) ||
      shape.Children.size() != 1)
    return Fail(QStringLiteral("a <shape> that is not one solid rectangle"));
  const TNode& solid = shape.Children.front();
  QColor color;
  if (!Check(solid, {"android:color"}, {}) || !Colour(solid, "android:color", color))
    return false;
  // No vector transform is active here, because DrawVector restores the painter before returning.
  // The rectangle is filled in image pixels.
  FPainter.fillRect(bounds, color);
  return true;
}

}  // namespace

TDrawableImage renderDrawable(const QByteArray& xml, const QSize& size, double pixelsPerDp) {
  // isEmpty covers zero and negative sizes.
  if (size.isEmpty() || size.width() > MaxImageSide || size.height() > MaxImageSide)
    return {QImage(), QStringLiteral("an image of %1 x %2 pixels cannot be drawn").arg(size.width()).arg(size.height())};
  TNode root;
  TTreeReader reader(xml);
  if (!reader.Read(root))
    return {QImage(), reader.Error()};
  // Transparent fill means any pixel no element covers stays at alpha 0.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  TDrawableRenderer renderer(painter, pixelsPerDp);
  const bool drawn = renderer.DrawRoot(root, QRectF(QPointF(), QSizeF(size)));
  // The painter is ended before the image is returned or dropped. On failure any partial drawing
  // is discarded with the image.
  painter.end();
  if (!drawn)
    return {QImage(), renderer.Error()};
  return {image, QString()};
}
