#pragma once

#include "vector/VectorArt.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>

// The Android drawables the current file set writes for the IDE's vector image properties, each
// one XML file that stands alone (no reference to another resource).
enum class TDrawableKind {
  AdaptiveForeground,  // res\drawable: the adaptive launcher icon's foreground layer, 108 dp
  AdaptiveBackground,  // res\drawable: its background layer, a colour or a full-bleed picture
  AdaptiveMonochrome,  // res\drawable: the themed icon's one-colour layer (white silhouette)
  Splash,              // res\drawable: splash before Android 12 (layer-list: colour and logo)
  SplashDark,          // res\drawable-night-anydpi-v21
  SplashV31,           // res\drawable-anydpi-v31: the Android 12+ splash icon, 288 dp
  SplashV31Dark,       // res\drawable-night-anydpi-v31
  NotificationIcon,    // res\drawable-anydpi-v24: the status-bar icon (white silhouette)
};

// The part of an art a drawable shows: the art and the selection over it, in the art's viewport
// units (the selection becomes the drawable's viewport).
struct TArtPart {
  TVectorArt Art;
  QRectF Selection;
};

// Everything the eight drawables are made from.
struct TDrawableSources {
  TArtPart Logo;                                // the 1:1 group's picture, in colour
  TArtPart Silhouette;                          // the same part as white shapes
  std::optional<TArtPart> BackgroundPicture;    // a picture given for the adaptive background
  QColor AdaptiveBackground = Qt::white;        // the adaptive background's colour otherwise
  int AdaptiveScalePercent = 61;                // the logo's larger side in percent of 108 dp
  std::optional<TArtPart> DarkLogo;             // the launch screen's dark picture, when set
  QColor SplashBackground = Qt::white;          // Android_BackgroundColor
  QColor SplashBackgroundDark = Qt::black;      // Android_DarkBackgroundColor
};

// Every kind, in the order above.
inline constexpr TDrawableKind DrawableKinds[] = {
    TDrawableKind::AdaptiveForeground, TDrawableKind::AdaptiveBackground, TDrawableKind::AdaptiveMonochrome,
    TDrawableKind::Splash,             TDrawableKind::SplashDark,         TDrawableKind::SplashV31,
    TDrawableKind::SplashV31Dark,      TDrawableKind::NotificationIcon};

// The drawable's name in messages ("adaptive icon foreground", "dark splash icon for Android 12").
QString drawableCaption(TDrawableKind kind);
// The resource folder the IDE deploys it to ("drawable", "drawable-night-anydpi-v21", ...).
QString drawableFolder(TDrawableKind kind);
// The lowest Android API level that reads that folder: the folder's own qualifier, or for the
// unqualified folder the lowest level an app of the IDE supports (23).
int drawableFolderApi(TDrawableKind kind);

// The largest file a drawable may be; a larger one is refused as too large.
inline constexpr int DrawableByteLimit = 256 * 1024;

// A drawable's XML (UTF-8), or the reason it cannot be made (Xml empty).
struct TDrawableText {
  QByteArray Xml;
  QString Error;
};

// The drawable of this kind, as an XML file that stands alone: no "@" reference of any kind,
// gradients written inline (aapt:attr), UTF-8 with an XML declaration, the same bytes for the same
// sources. Coordinates are in dp (viewport = size in dp) with two decimals: at 4 pixels per dp
// (xxxhdpi) no point moves by more than 1/50 pixel. Colours are #RRGGBB, or #AARRGGBB when not
// opaque; a shape's opacity is folded into its colours. Shapes wholly outside the part shown and
// wholly transparent shapes are left out.
//
// Geometry (the part shown is the selection; nothing outside it shows, by a clip-path):
// - AdaptiveForeground: 108 x 108 dp; the selection's larger side is AdaptiveScalePercent (1 to
//   100) % of 108 dp, centred. AdaptiveMonochrome: the Silhouette at the same place.
// - AdaptiveBackground: a 108 x 108 dp rectangle of AdaptiveBackground, or when BackgroundPicture
//   is set its selection covering the whole canvas (centred; the overflow of a selection that is
//   not square is cut off).
// - SplashV31 (and Dark, from DarkLogo when set, else Logo): 288 x 288 dp, no background; the
//   selection inscribed in the central circle of 192 dp (its diagonal is 192 dp), centred.
// - NotificationIcon: the Silhouette in 24 x 24 dp, its larger side 20 dp, centred.
// - Splash (and Dark): a <layer-list> of a rectangle of SplashBackground (SplashBackgroundDark)
//   and, centred (android:gravity, API 23), an inline <vector> of the logo whose larger side is
//   144 dp, a fixed size that no screen stretches.
//
// What each file may use follows the oldest Android that reads it. Splash is read by every level
// the app runs on, and SplashDark's folder (v21) reaches below the API 24 of gradient colours and
// "evenOdd" as well: both are written with solid fills under the non-zero rule only (an even-odd
// shape becomes its non-zero equivalent, a gradient the mean of its stops, each weighted by its
// alpha). The adaptive layers live in the unqualified folder but are read only through the
// adaptive icon (Android 8+), the V31 splash from API 31 and the notification icon from API 24: they
// keep gradients and "evenOdd".
//
// Error (Xml empty), naming the drawable, when the part has no shapes or no size, the selection is
// empty or not inside the picture, the adaptive scale is out of range, a shape reaches absurdly far
// beyond the canvas, or the file would pass DrawableByteLimit.
TDrawableText drawableXml(TDrawableKind kind, const TDrawableSources& sources);

// The XML namespaces of a drawable's attributes: Android's, and aapt's for a gradient written inline.
inline const QString AndroidXmlNamespace = QStringLiteral("http://schemas.android.com/apk/res/android");
inline const QString AaptXmlNamespace = QStringLiteral("http://schemas.android.com/aapt");
