#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Draws an Android drawable from its XML bytes, the way Android draws the drawables this program
// writes, so that what is written can be looked at and measured: the previews show these images, and
// the tests compare them with the pictures. It reads the file, not the art it was written from: the
// path data is parsed back (vector/PathData), so a fault of the writer shows in the image.
//
// It reads: <vector> (android:width/height in dp, viewportWidth/Height), <group> (no transform),
// <clip-path> (clips what follows it in its group), <path> (pathData, fillColor, fillType nonZero or
// evenOdd, fillAlpha), the fill as an inline <aapt:attr name="android:fillColor"> holding a linear or
// radial <gradient> with <item> stops (tileMode clamp), and <layer-list> of <item>s (android:gravity
// "center" or none, android:width/height in dp) holding a <shape android:shape="rectangle"> with a
// <solid> colour or a <vector>. Anything else (another element or attribute, a reference such as
// "@color/x", a unit other than dp, path data that breaks a rule or holds a command the parser does
// not read, XML that is not well formed, deeper than 32 elements or of more than 100000) gives the
// error and no image.
//
// The image is premultiplied ARGB32 of `size`, transparent where nothing is drawn. A <vector> at the
// root fills the whole image (Android stretches a drawable to its bounds). The items of a
// <layer-list> fill the image as well, except those with gravity "center", which are drawn at their
// own size (item width/height, else the vector's) at `pixelsPerDp` pixels per dp, centred.
struct TDrawableImage {
  QImage Image;
  QString Error;
};

TDrawableImage renderDrawable(const QByteArray& xml, const QSize& size, double pixelsPerDp);
