#pragma once

#include "imaging/KeptPicture.h"
#include "model/OutputPlan.h"
#include "platform/Types.h"
#include "vector/Drawables.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtNumeric>
#include <functional>

// The Android drawables of a run, without a window: the part of each group's picture they show,
// made into vector art, the sources the drawable writer reads, and each drawable's XML or the reason
// it cannot be made. The check of the setup reports the reasons under the groups; the run writes the
// files only when every one of them can be made.

// How a picture is wanted as vector art: in its colours, or as its silhouette in white (the themed
// icon and the status-bar icon).
enum class TArtLook { Colour, Silhouette };

// How faithful a traced art is (vector/TraceFidelity): the mean difference per channel (0..255) of
// a colour trace, the overlap (0..1) of a silhouette with the picture's, and whether the silhouette
// is a plain rectangle. NaN for a figure not measured (an art that was not traced, or of the other
// look).
struct TArtFigures {
  double Difference = qQNaN();
  double Overlap = qQNaN();
  bool PlainRectangle = false;
};

// A picture made into vector art: the part the selection covers, or why it cannot be made, and the
// figures of its trace.
struct TArtOutcome {
  TArtPart Part;
  QString Error;  // empty when Part is made
  TArtFigures Figures = {};
};

// Makes the part of a picture that a selection (fractions of the picture, ZoomRect) covers into
// vector art. The run, the check and the command line take the maker they use as an argument, so
// that a test can hand in its own.
using TArtMaker = std::function<TArtOutcome(const TKeptPicture& picture, const TRectF& zoomRect, TArtLook look)>;

// The program's maker. An SVG picture gives its own shapes (vector/SvgRecord's readSvgArt), the
// selection in the picture's pixels; as a silhouette they are recoloured white, their alpha kept,
// when its drawing has transparent pixels in the selection, and otherwise it is traced from its
// luminance as below. Any other picture is traced (vector/Trace), the pixels its selection touches,
// in its colours or as its white silhouette; the selection is the part's selection, in those
// pixels. An SVG that cannot be read, a trace that cannot be made (no ink, too detailed) or a
// picture whose file changed is the reason.
TArtOutcome pictureArtPart(const TKeptPicture& picture, const TRectF& zoomRect, TArtLook look);

// What the drawables read of the groups: the 1:1 group's picture and selection, the adaptive
// background's and the launch screen's dark picture (each used only where the plan draws from it).
struct TDrawablePictures {
  TKeptPicture Logo;
  TRectF LogoZoom;
  TKeptPicture Background;
  TRectF BackgroundZoom;
  TKeptPicture DarkLogo;
  TRectF DarkLogoZoom;
};

// The sources of the plan's drawables, and why a part of them cannot be made (empty when it can).
struct TDrawableSourcesMade {
  TDrawableSources Sources;
  TArtFigures LogoFigures;
  TArtFigures SilhouetteFigures;
  TArtFigures BackgroundFigures;
  TArtFigures DarkLogoFigures;
  QString LogoError;        // the logo in colour
  QString SilhouetteError;  // the logo as a silhouette
  QString BackgroundError;  // the adaptive background's picture
  QString DarkLogoError;    // the launch screen's dark picture
};

// The sources of the plan's drawables: every part its drawables show made by art, and the scale and
// colours of the run's choices.
TDrawableSourcesMade drawableSourcesOf(const TOutputPlan& plan, const TDrawablePictures& pictures,
                                       const TArtMaker& art);

// One drawable of the run: its plan entry and its XML, or why it cannot be made (Xml empty), and the
// warnings of the trace it is drawn from (the same words in every drawable drawn from that trace).
struct TDrawableFile {
  TPlannedDrawable Planned;
  QByteArray Xml;
  QString Error;
  QStringList Warnings = {};
};

// Every drawable of the plan, in plan order (none for a plan without drawables; art is then not
// called). A trace whose figures pass their limits (ColourDifferenceLimit, SilhouetteOverlapLimit)
// or a silhouette that is a plain rectangle warns (roughColourTraceWarning, roughSilhouetteWarning,
// plainSilhouetteWarning of model/GroupWarnings), naming the drawables drawn from it.
QList<TDrawableFile> makeDrawables(const TOutputPlan& plan, const TDrawablePictures& pictures, const TArtMaker& art);

// The check's findings for drawables that cannot be made, by the group whose picture each is drawn
// from: "Drawable <file name> (<reason>)".
QHash<int, QStringList> drawableFaults(const QList<TDrawableFile>& files);

// The warnings of the drawables' traces, by the group whose picture each is drawn from, each once.
QHash<int, QStringList> drawableWarnings(const QList<TDrawableFile>& files);

// The message of a run that meets a drawable that cannot be made, before anything is written:
// "Drawable <path> cannot be made: <reason>".
QString drawableErrorMessage(const TDrawableFile& file);

// Writes a drawable's XML to its path, atomically; a failure raises EFCreateError or EWriteError
// naming the file.
void saveDrawable(const QByteArray& xml, const QString& path);
