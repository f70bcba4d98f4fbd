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

// A drawable's XML (UTF-8), or the reason it cannot be made (Xml empty).
struct TDrawableText {
  QByteArray Xml;
  QString Error;
};

TDrawableText drawableXml(TDrawableKind kind, const TDrawableSources& sources);
