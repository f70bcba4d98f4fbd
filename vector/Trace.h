#pragma once

#include "vector/VectorArt.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <vector>

// Tracing a picture into filled shapes with potrace, for the drawables of a picture that is not an
// SVG. The picture given is the part of a picture the user selected, in any format and of any size
// (up to 8192 px); it is first reduced smoothly to TraceMaxSide on its longer side, so time and
// memory are bounded, and the art's viewport is the given picture's own size in pixels (shapes
// scaled to it), so the caller's selection maps onto the art 1:1.
//
// Two traces:
// - the silhouette (the monochrome and notification layers): white shapes where the picture has
//   ink. A picture with any pixel of alpha below half takes its ink from the alpha (half or more is
//   ink); any other picture from its luminance (Rec. 709 weights): dark is ink, at or below Otsu's
//   threshold of the picture's luminance histogram, or below mid-grey when the picture has no two
//   tones (Otsu's two classes closer than SilhouetteMinContrast);
// - the colour trace (the foreground and the splash icon): the picture quantised to a few colours,
//   each colour traced as a layer from its own pixels and those of every layer drawn above it, so
//   neighbouring colours overlap instead of leaving hairline gaps; the layers drawn in order of
//   area, the largest at the bottom; each shape filled with its colour's mean, opaque; pixels with
//   alpha below half stay empty.
// Every shape is an outline with its holes, filled with the non-zero rule (the holes run the other
// way); an island inside a hole is a shape of its own.
//
// A trace larger than TraceMaxPaths shapes or TraceMaxPathChars characters of path data is made
// again simplified (small specks dropped, smoother corners, looser curves, then fewer colours and
// a coarser picture) until it fits; a picture that does not fit even then, or of which simplifying
// leaves nothing, is refused (Error), as is one whose every shape is a speck of potrace's turd size
// (2 pixels of a 1024 px picture, less in a smaller one) as traced first.

// Pictures are reduced to this many pixels on their longer side before tracing.
constexpr int TraceMaxSide = 1024;
// The most colours a colour trace is quantised to.
constexpr int TraceMaxColours = 8;
// The number of colours is the fewest whose quantised picture differs from the picture by no more
// than this (the figure of TraceFidelity.h), leaving room under its limit for the trace's own error.
constexpr double QuantisationTarget = 8;
// Android's lint (its VectorPath check) warns about a path whose data is longer than this many
// characters, as bad for drawing speed. A trace reports how many of its shapes are longer.
constexpr int LintPathChars = 800;
// The limits past which a trace is simplified, or refused: shapes, and characters of path data in
// all (as compactPathText writes it), which keeps a drawable within a few hundred kilobytes.
constexpr int TraceMaxPaths = 256;
constexpr qsizetype TraceMaxPathChars = 128 * 1024;
// A luminance silhouette needs two tones at least this far apart (0..255) to split at Otsu's
// threshold.
constexpr int SilhouetteMinContrast = 32;
// A silhouette whose ink fills this share of its bounding box or more is a plain rectangle.
constexpr double PlainRectangleFill = 0.95;

// How big a trace came out.
struct TTraceSize {
  int Paths = 0;            // shapes
  qsizetype PathChars = 0;  // characters of path data of all shapes (compactPathText)
  int LongPaths = 0;        // shapes with more than LintPathChars characters of path data
  int Simplified = 0;       // 0 as traced first; 1, 2, ... the simplification step it took to fit
};

struct TSilhouetteTrace {
  TVectorArt Art;              // white shapes; empty with Error
  bool FromAlpha = false;      // ink from the alpha, or from the luminance
  int Threshold = 0;           // a luminance silhouette's: ink at or below it
  bool PlainRectangle = false; // the ink fills PlainRectangleFill or more of its bounding box
  double Overlap = 0;          // silhouetteFidelity: the caller warns below SilhouetteOverlapLimit
  TTraceSize Size;
  QString Error;               // why there is no art: no ink, too small, or too detailed
};

struct TColourTrace {
  TVectorArt Art;              // empty with Error
  std::vector<QColor> Colours; // the layers' colours, the bottom one first
  double Difference = 0;       // colourFidelity: the caller warns above ColourDifferenceLimit
  TTraceSize Size;
  QString Error;               // why there is no art: nothing opaque, too small, or too detailed
};

TSilhouetteTrace traceSilhouette(const QImage& picture);
TColourTrace traceColours(const QImage& picture, int maxColours = TraceMaxColours);

// The silhouette's ink as a picture: opaque white where the rule above finds ink, transparent
// elsewhere, at the size the picture is traced at (TraceMaxSide at most); a null picture gives a
// null one. The reference of silhouetteFidelity.
QImage silhouetteImage(const QImage& picture);

// The size figures of an art.
TTraceSize traceSizeOf(const TVectorArt& art);
