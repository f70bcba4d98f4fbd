/*
 * Builds the preview tiles of a run's Android drawables from their written XML.
 * `drawablePreviewItems` clears the message and wraps the files and the message in a
 * `TDrawableSet`. Each `add` function then asks the set to draw its kinds at a pixel size,
 * composes one scene from them (masked launcher icons, tinted themed icon, splash circle, status
 * bar) and appends a captioned tile. A scene whose drawable is missing or fails to draw adds
 * nothing, and only the first failure's reason ends up in the message.
 */
#include "frames/DrawablePreview.h"

#include "vector/DrawableRender.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

const QColor ThemedBackground = QColor(0xD3, 0xE3, 0xFD);
const QColor ThemedInk = QColor(0x04, 0x1E, 0x49);
const QColor StatusBarColour = QColor(0x20, 0x21, 0x24);

namespace {

// A squircle is the superellipse |x|^4 + |y|^4 = 1.
constexpr int SquirclePoints = 128;
constexpr double RoundedSquareRadius = 0.2;  // of the side
// The splash icon is shown smaller than the launcher icons: its 288 dp canvas is 216 pixels.
constexpr double SplashPixelsPerDp = 0.75;
constexpr int SplashMargin = 12;
constexpr double NotificationDp = 24;
constexpr int StatusBarWidth = 240;
constexpr int StatusBarHeight = 64;

QPainterPath squirclePath(double side) {
  QPainterPath path;
  const double r = side / 2;
  // Each point uses sign(cos)·√|cos| and sign(sin)·√|sin|, so x⁴ + y⁴ = cos² + sin² = 1, scaled by
  // r about the centre (r, r). At angle 0 the point is (side, r), the middle of the right edge.
  for (int i = 0; i < SquirclePoints; ++i) {
    const double a = 2 * M_PI * i / SquirclePoints;
    const double c = std::cos(a), s = std::sin(a);
    const QPointF p(r + r * std::copysign(std::sqrt(std::abs(c)), c), r + r * std::copysign(std::sqrt(std::abs(s)), s));
    if (i == 0)
      path.moveTo(p);
    else
      path.lineTo(p);
  }
  path.closeSubpath();
  return path;
}

}  // namespace

QPainterPath launcherMaskPath(TLauncherMask mask, double side) {
  QPainterPath path;
  switch (mask) {
    case TLauncherMask::Circle:
      path.addEllipse(QRectF(0, 0, side, side));
      return path;
    case TLauncherMask::Squircle:
      return squirclePath(side);
    case TLauncherMask::RoundedSquare:
      path.addRoundedRect(QRectF(0, 0, side, side), side * RoundedSquareRadius, side * RoundedSquareRadius);
      return path;
  }
  // Reached only for a value outside the three masks: an empty path, which cuts away the whole
  // picture.
  return path;
}

namespace {

// What the scenes read: the drawables by kind, and the first reason one cannot be had.
struct TDrawableSet {
  const QList<TDrawableFile>& Files;
  QString& Message;

  // The first file of the kind wins; a kind that was never planned gives nullptr.
  const TDrawableFile* Find(TDrawableKind kind) const {
    for (const TDrawableFile& f : Files)
      if (f.Planned.Kind == kind)
        return &f;
    return nullptr;
  }

  // The drawable drawn at a size, or a null image (and the reason in Message).
  QImage Draw(TDrawableKind kind, QSize size, double pixelsPerDp) const {
    const TDrawableFile* file = Find(kind);
    // A drawable that was not planned is skipped silently: no reason is written to Message.
    if (!file)
      return {};
    // A planning error is reported before any drawing is tried; only when there is none is the XML
    // rendered, and its render error becomes the reason.
    QString reason = file->Error;
    if (reason.isEmpty()) {
      TDrawableImage drawn = renderDrawable(file->Xml, size, pixelsPerDp);
      if (!drawn.Image.isNull())
        return drawn.Image;
      reason = drawn.Error;
    }
    // Only the first failure is kept, because later calls find Message already filled.
    if (Message.isEmpty())
      Message = QStringLiteral("%1 cannot be shown: %2").arg(file->Planned.FileName, reason);
    return {};
  }

  QString Names(std::initializer_list<TDrawableKind> kinds) const {
    QStringList names;
    for (const TDrawableKind kind : kinds)
      if (const TDrawableFile* f = Find(kind))
        names << f->Planned.FileName;
    return names.join(QStringLiteral(", "));
  }
};

QImage transparentImage(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The picture cut to a path: the path filled with the picture, antialiased.
QImage cutTo(const QImage& picture, const QPainterPath& path) {
  QImage out = transparentImage(picture.size());
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The brush tiles the picture from (0, 0), so each pixel inside the path takes the picture's
  // pixel at the same place.
  p.setBrush(QBrush(picture));
  p.drawPath(path);
  return out;
}

// The picture's alpha in one colour.
QImage tinted(const QImage& picture, const QColor& colour) {
  QImage out = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  // SourceIn keeps the destination's alpha and replaces its colour, so every covered pixel becomes
  // the colour with its original coverage.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(out.rect(), colour);
  return out;
}

// The centre of a launcher icon's canvas that a launcher shows.
QImage visiblePart(const QImage& canvas) {
  // 72 dp × 2 = 144 pixels. On the 216-pixel canvas (108 dp × 2) the inset is (216 − 144) / 2 = 36
  // on each side.
  const int side = qRound(AdaptiveVisibleDp * PreviewPixelsPerDp);
  const int inset = (canvas.width() - side) / 2;
  return canvas.copy(inset, inset, side, side);
}

QSize adaptiveCanvas() {
  const int side = qRound(AdaptiveCanvasDp * PreviewPixelsPerDp);
  return {side, side};
}

TPreviewItem tile(const QString& caption, const QString& names, const QImage& image) {
  TPreviewItem item{image.width(), image.height(), names, image};
  item.Caption = caption;
  return item;
}

void addAdaptiveIcons(const TDrawableSet& set, QList<TPreviewItem>& items) {
  QImage canvas = set.Draw(TDrawableKind::AdaptiveBackground, adaptiveCanvas(), PreviewPixelsPerDp);
  const QImage foreground = set.Draw(TDrawableKind::AdaptiveForeground, adaptiveCanvas(), PreviewPixelsPerDp);
  // Both layers are needed: without either one, none of the three mask tiles is added.
  if (canvas.isNull() || foreground.isNull())
    return;
  // The background is drawn first and the foreground painted over it, which is the order a
  // launcher stacks the layers.
  QPainter(&canvas).drawImage(0, 0, foreground);
  const QImage visible = visiblePart(canvas);
  const QString names = set.Names({TDrawableKind::AdaptiveForeground, TDrawableKind::AdaptiveBackground});
  const std::pair<TLauncherMask, QString> masks[] = {
      {TLauncherMask::Circle, QStringLiteral("Launcher icon, circle")},
      {TLauncherMask::Squircle, QStringLiteral("Launcher icon, squircle")},
      {TLauncherMask::RoundedSquare, QStringLiteral("Launcher icon, rounded square")}};
  for (const auto& [mask, caption] : masks)
    items << tile(caption, names, cutTo(visible, launcherMaskPath(mask, visible.width())));
}

void addThemedIcon(const TDrawableSet& set, QList<TPreviewItem>& items) {
  const QImage monochrome = set.Draw(TDrawableKind::AdaptiveMonochrome, adaptiveCanvas(), PreviewPixelsPerDp);
  if (monochrome.isNull())
    return;
  const QImage ink = tinted(visiblePart(monochrome), ThemedInk);
  QImage icon = transparentImage(ink.size());
  // The fill replaces the transparent start with the opaque background, so the themed tile is
  // opaque inside its circle.
  icon.fill(ThemedBackground);
  QPainter(&icon).drawImage(0, 0, ink);
  items << tile(QStringLiteral("Themed icon (Android 13)"), set.Names({TDrawableKind::AdaptiveMonochrome}),
                cutTo(icon, launcherMaskPath(TLauncherMask::Circle, icon.width())));
}

// The Android 12 splash: the icon cut to its central circle, on the splash's colour.
void addSplash(const TDrawableSet& set, TDrawableKind kind, const QColor& colour, const QString& caption,
               QList<TPreviewItem>& items) {
  // 288 dp × 0.75 = 216 pixels. The circle is 192 × 0.75 = 144 pixels, inset (216 − 144) / 2 = 36;
  // with the margins the screen is 240 pixels square.
  const int side = qRound(SplashIconCanvasDp * SplashPixelsPerDp);
  const QImage icon = set.Draw(kind, QSize(side, side), SplashPixelsPerDp);
  if (icon.isNull())
    return;
  const double circle = SplashIconCircleDp * SplashPixelsPerDp;
  QPainterPath path;
  path.addEllipse(QRectF((side - circle) / 2, (side - circle) / 2, circle, circle));
  QImage screen = transparentImage(QSize(side + 2 * SplashMargin, side + 2 * SplashMargin));
  // The whole screen, margins included, takes the splash colour; only the icon is cut to the
  // circle.
  screen.fill(colour);
  QPainter(&screen).drawImage(SplashMargin, SplashMargin, cutTo(icon, path));
  items << tile(caption, set.Names({kind}), screen);
}

void addNotificationIcon(const TDrawableSet& set, QList<TPreviewItem>& items) {
  // 24 dp × 2 = 48 pixels, drawn (64 − 48) / 2 = 8 pixels from the bar's top and left edges, so
  // the icon is centred vertically and sits at the left end.
  const int side = qRound(NotificationDp * PreviewPixelsPerDp);
  const QImage icon = set.Draw(TDrawableKind::NotificationIcon, QSize(side, side), PreviewPixelsPerDp);
  if (icon.isNull())
    return;
  QImage bar = transparentImage(QSize(StatusBarWidth, StatusBarHeight));
  bar.fill(StatusBarColour);
  QPainter(&bar).drawImage((StatusBarHeight - side) / 2, (StatusBarHeight - side) / 2, icon);
  items << tile(QStringLiteral("Status bar icon"), set.Names({TDrawableKind::NotificationIcon}), bar);
}

}  // namespace

QList<TPreviewItem> drawablePreviewItems(const QList<TDrawableFile>& files, const TRunChoices& choices,
                                         QString& message) {
  // Cleared so that the first-reason rule in `Draw` starts afresh on each call.
  message.clear();
  const TDrawableSet set{files, message};
  QList<TPreviewItem> items;
  // The tiles come out in call order: launcher masks, themed icon, light splash, dark splash,
  // status bar.
  addAdaptiveIcons(set, items);
  addThemedIcon(set, items);
  addSplash(set, TDrawableKind::SplashV31, QColor::fromRgb(choices.AndroidBackground),
            QStringLiteral("Android 12 splash"), items);
  addSplash(set, TDrawableKind::SplashV31Dark, QColor::fromRgb(choices.AndroidBackgroundDark),
            QStringLiteral("Android 12 splash, dark"), items);
  addNotificationIcon(set, items);
  return items;
}
