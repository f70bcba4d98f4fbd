#pragma once

#include "frames/PreviewWindow.h"
#include "model/AndroidDrawables.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// The Android drawables of a run as a phone shows them, drawn from the XML the run writes
// (renderDrawable), for the 1:1 group's preview: the adaptive icon (its background layer under its
// foreground) under the launchers' masks, the themed icon, the Android 12 splash icon on its light
// and dark colours, and the status-bar icon. Each is a tile with a caption and the files it is
// drawn from; a scene whose drawables cannot be made or drawn is left out, and its reason is put in
// message (the first one).

// The adaptive icon's canvas and the part a launcher shows of it, in dp.
constexpr double AdaptiveCanvasDp = 108;
constexpr double AdaptiveVisibleDp = 72;
// The Android 12 splash icon's canvas and the circle it is cut to, in dp.
constexpr double SplashIconCanvasDp = 288;
constexpr double SplashIconCircleDp = 192;

// The pixels per dp of the previews: the visible 72 dp of a launcher icon is 144 pixels.
constexpr double PreviewPixelsPerDp = 2;

// The launchers' masks of an adaptive icon.
enum class TLauncherMask { Circle, Squircle, RoundedSquare };

// The outline of a mask over a square of this side, from (0, 0).
QPainterPath launcherMaskPath(TLauncherMask mask, double side);

// The tints of the themed icon: a light launcher's background and ink.
extern const QColor ThemedBackground;
extern const QColor ThemedInk;
// The status bar the notification icon is shown on.
extern const QColor StatusBarColour;

QList<TPreviewItem> drawablePreviewItems(const QList<TDrawableFile>& files, const TRunChoices& choices,
                                         QString& message);
