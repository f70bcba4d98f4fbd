#pragma once

#include "vector/VectorArt.h"

#include <QImage>
#include <QSize>

// How faithful a trace is: the traced art is drawn back at FidelitySide pixels on its longer side
// and compared with the picture reduced (smoothly) to the same size. Two figures:
// - colour traces: the mean absolute difference per channel, 0..255. Both pictures are laid over
//   black and over white and the red, green and blue differences of both are averaged, so for
//   opaque pictures it is the plain mean difference of the colours, and a shape missing on a
//   transparent background counts half its alpha whatever its colour;
// - silhouettes: the intersection over union (0..1) of the two pictures' ink, the pixels with alpha
//   of half or more; 1 when neither has ink.
// The pictures compared must be of one size; pictures smaller than FidelitySide are compared at
// their own size.

constexpr int FidelitySide = 192;
// The caller warns when a colour trace differs by more than this ...
constexpr double ColourDifferenceLimit = 12;
// ... or when a silhouette's overlap is below this.
constexpr double SilhouetteOverlapLimit = 0.95;

// The size of the comparison for a picture (or an art's viewport) of this size: FidelitySide on
// the longer side (never enlarged), the other side in proportion and at least 1.
QSize fidelitySize(QSizeF size);

// The picture reduced smoothly to its fidelitySize, as premultiplied ARGB32.
QImage fidelityImage(const QImage& picture);

// The art drawn on transparency at the fidelitySize of its viewport, as premultiplied ARGB32.
QImage renderedForFidelity(const TVectorArt& art);

// The two figures of two pictures of one size (any formats); NaN when the sizes differ or a
// picture is null.
double colourDifference(const QImage& a, const QImage& b);
double inkOverlap(const QImage& a, const QImage& b);

// The figures of an art against the picture it was traced from (for a silhouette: against the
// silhouette's picture, see silhouetteImage), which is reduced to the size the art is drawn at.
double colourFidelity(const TVectorArt& art, const QImage& picture);
double silhouetteFidelity(const TVectorArt& art, const QImage& silhouette);
