#include "model/AndroidDrawables.h"

#include "model/GroupWarnings.h"
#include "platform/AtomicFile.h"
#include "imaging/RenderImage.h"
#include "platform/Errors.h"
#include "model/VectorPictures.h"
#include "vector/SvgRecord.h"
#include "vector/Trace.h"
#include "vector/TraceFidelity.h"

#include <QColor>
#include <QFileInfo>

#include <algorithm>

namespace {

// The whole pixels a selection touches, inside the picture, and the selection itself in the
// coordinates of that crop (the trace's viewport is the crop's own pixels).
struct TCrop {
  QRect Pixels;
  QRectF Selection;
};

TCrop cropOf(const TBitmap& whole, const TRectF& zoomRect) {
  const TRectF exact = sourceRectOf(whole, zoomRect);
  const QRectF selection(QPointF(exact.Left, exact.Top), QPointF(exact.Right, exact.Bottom));
  const QRect pixels = selection.toAlignedRect().intersected(QRect(0, 0, whole.Width(), whole.Height()));
  return {pixels, selection.translated(-pixels.topLeft()).intersected(QRectF(QPointF(), QSizeF(pixels.size())))};
}

TArtOutcome traced(const QImage& crop, const QRectF& selection, TArtLook look) {
  if (look == TArtLook::Silhouette) {
    const TSilhouetteTrace trace = traceSilhouette(crop);
    TArtFigures figures;
    figures.Overlap = trace.Overlap;
    figures.PlainRectangle = trace.PlainRectangle;
    return {{trace.Art, selection}, trace.Error, figures};
  }
  const TColourTrace trace = traceColours(crop);
  TArtFigures figures;
  figures.Difference = trace.Difference;
  return {{trace.Art, selection}, trace.Error, figures};
}

}  // namespace

namespace {

// A white paint with the paint's alphas: solid, or the gradient's stops whitened (a gradient whose
// stops share one alpha is one solid white).
TVectorPaint whitened(const TVectorPaint& paint) {
  TVectorPaint white = paint;
  if (paint.Kind == TVectorPaint::TKind::Solid) {
    white.Color = QColor(255, 255, 255, paint.Color.alpha());
    return white;
  }
  bool oneAlpha = true;
  for (TGradientStop& stop : white.Stops) {
    oneAlpha = oneAlpha && stop.Color.alpha() == white.Stops.front().Color.alpha();
    stop.Color = QColor(255, 255, 255, stop.Color.alpha());
  }
  if (oneAlpha && !white.Stops.empty())
    return TVectorPaint{TVectorPaint::TKind::Solid, white.Stops.front().Color, {}, {}, 0, {}};
  return white;
}

// The SVG's own shapes, in white with their alpha kept.
TVectorArt silhouetteOf(TVectorArt art) {
  for (TVectorShape& shape : art.Shapes)
    shape.Paint = whitened(shape.Paint);
  return art;
}

// The pixels the selection touches, traced in colour or as a silhouette.
TArtOutcome tracedPart(const TKeptPicture& picture, const TRectF& zoomRect, TArtLook look) {
  const TBitmap whole = picture.Whole();
  const TCrop crop = cropOf(whole, zoomRect);
  if (crop.Pixels.isEmpty() || crop.Selection.isEmpty())
    return {{}, QStringLiteral("empty selection")};
  return traced(whole.Image().copy(crop.Pixels), crop.Selection, look);
}

// An SVG picture's own shapes, the selection in its pixels. Its silhouette is those shapes in
// white while its drawing has transparent pixels in the selection; a drawing opaque all over it
// has no silhouette in its alpha, and is traced from its luminance as any picture.
TArtOutcome svgPart(const QByteArray& svg, const TKeptPicture& picture, const TRectF& zoomRect, TArtLook look) {
  if (look == TArtLook::Silhouette && !picture.AnyTranslucentIn(zoomRect))
    return tracedPart(picture, zoomRect, look);
  const TSvgArt read = readSvgArt(svg);
  if (!read.Problem.isEmpty())
    return {{}, read.Problem};
  const TRectF fractions = zoomRect;
  const QRectF selection(QPointF(fractions.Left * read.Art.Width, fractions.Top * read.Art.Height),
                         QPointF(fractions.Right * read.Art.Width, fractions.Bottom * read.Art.Height));
  return {{look == TArtLook::Silhouette ? silhouetteOf(read.Art) : read.Art, selection}, {}};
}

}  // namespace

// An SVG picture gives its own shapes; any other picture is traced: the pixels its selection
// touches, in its colours or as its silhouette. Whole (and the SVG's bytes) raise when the
// picture's file changed or went since it was loaded; that is the drawable's reason then.
TArtOutcome pictureArtPart(const TKeptPicture& picture, const TRectF& zoomRect, TArtLook look) {
  try {
    if (const QByteArray svg = svgBytesOf(picture); !svg.isEmpty())
      return svgPart(svg, picture, zoomRect, look);
    return tracedPart(picture, zoomRect, look);
  } catch (const Exception& e) {
    return {{}, e.Message()};
  }
}

namespace {

// The art of one picture's selected part, refused before the maker is asked when there is nothing
// to make it from.
TArtOutcome artOf(const TArtMaker& art, const TKeptPicture& picture, const TRectF& zoom, TArtLook look) {
  if (picture.IsEmpty())
    return {{}, QStringLiteral("no picture")};
  if (zoom.IsEmpty())
    return {{}, QStringLiteral("empty selection")};
  TArtOutcome made = art(picture, zoom, look);
  if (made.Error.isEmpty() && made.Part.Art.IsEmpty())
    made.Error = QStringLiteral("the selection holds no shape");
  return made;
}

bool drawsFrom(const TOutputPlan& plan, bool (*wanted)(const TPlannedDrawable&)) {
  return std::any_of(plan.Drawables.begin(), plan.Drawables.end(), wanted);
}

bool fromBackgroundPicture(const TPlannedDrawable& d) { return d.Group == AdaptiveBackgroundGroup; }
bool fromDarkPicture(const TPlannedDrawable& d) { return d.Dark; }

// Takes the part made into the source and its figures, or its error into the error.
void take(const TArtOutcome& made, TArtPart& part, QString& error, TArtFigures& figures) {
  if (made.Error.isEmpty()) {
    part = made.Part;
    figures = made.Figures;
  } else {
    error = made.Error;
  }
}

}  // namespace

TDrawableSourcesMade drawableSourcesOf(const TOutputPlan& plan, const TDrawablePictures& pictures,
                                       const TArtMaker& art) {
  TDrawableSourcesMade made;
  TDrawableSources& s = made.Sources;
  take(artOf(art, pictures.Logo, pictures.LogoZoom, TArtLook::Colour), s.Logo, made.LogoError, made.LogoFigures);
  take(artOf(art, pictures.Logo, pictures.LogoZoom, TArtLook::Silhouette), s.Silhouette, made.SilhouetteError,
       made.SilhouetteFigures);
  if (drawsFrom(plan, fromBackgroundPicture)) {
    TArtPart part;
    take(artOf(art, pictures.Background, pictures.BackgroundZoom, TArtLook::Colour), part, made.BackgroundError,
         made.BackgroundFigures);
    if (made.BackgroundError.isEmpty())
      s.BackgroundPicture = part;
  }
  if (drawsFrom(plan, fromDarkPicture)) {
    TArtPart part;
    take(artOf(art, pictures.DarkLogo, pictures.DarkLogoZoom, TArtLook::Colour), part, made.DarkLogoError,
         made.DarkLogoFigures);
    if (made.DarkLogoError.isEmpty())
      s.DarkLogo = part;
  }
  const TRunChoices& c = plan.Choices;
  s.AdaptiveBackground = QColor::fromRgb(c.AdaptiveBackground);
  s.AdaptiveScalePercent = c.AdaptiveScale;
  s.SplashBackground = QColor::fromRgb(c.AndroidBackground);
  s.SplashBackgroundDark = QColor::fromRgb(c.AndroidBackgroundDark);
  return made;
}

namespace {

// The part of the sources a drawable shows.
enum class TDrawnFrom { Logo, Silhouette, Background, DarkLogo, Colour };

TDrawnFrom drawnFrom(const TPlannedDrawable& d) {
  switch (d.Kind) {
    case TDrawableKind::AdaptiveMonochrome:
    case TDrawableKind::NotificationIcon:
      return TDrawnFrom::Silhouette;
    case TDrawableKind::AdaptiveBackground:
      return fromBackgroundPicture(d) ? TDrawnFrom::Background : TDrawnFrom::Colour;
    case TDrawableKind::SplashDark:
    case TDrawableKind::SplashV31Dark:
      return d.Dark ? TDrawnFrom::DarkLogo : TDrawnFrom::Logo;
    default:
      return TDrawnFrom::Logo;
  }
}

// Why the part a drawable shows cannot be made; empty when it can.
QString sourceErrorOf(const TPlannedDrawable& d, const TDrawableSourcesMade& made) {
  switch (drawnFrom(d)) {
    case TDrawnFrom::Silhouette: return made.SilhouetteError;
    case TDrawnFrom::Background: return made.BackgroundError;
    case TDrawnFrom::DarkLogo: return made.DarkLogoError;
    case TDrawnFrom::Logo: return made.LogoError;
    case TDrawnFrom::Colour: break;
  }
  return {};
}

// What a trace's warnings call the drawables drawn from it.
QString subjectOf(TDrawnFrom from) {
  switch (from) {
    case TDrawnFrom::Logo: return QStringLiteral("The adaptive icon's foreground and the splash icon");
    case TDrawnFrom::Silhouette: return QStringLiteral("The themed icon and the status-bar icon");
    case TDrawnFrom::Background: return QStringLiteral("The adaptive icon's background");
    case TDrawnFrom::DarkLogo: return QStringLiteral("The dark splash icon");
    case TDrawnFrom::Colour: break;
  }
  return {};
}

const TArtFigures* figuresOf(TDrawnFrom from, const TDrawableSourcesMade& made) {
  switch (from) {
    case TDrawnFrom::Logo: return &made.LogoFigures;
    case TDrawnFrom::Silhouette: return &made.SilhouetteFigures;
    case TDrawnFrom::Background: return &made.BackgroundFigures;
    case TDrawnFrom::DarkLogo: return &made.DarkLogoFigures;
    case TDrawnFrom::Colour: break;
  }
  return nullptr;
}

// The warnings of a trace's figures, naming the drawables (made ones only) drawn from it.
QStringList figureWarnings(const TArtFigures& figures, const QString& subject, const QStringList& fileNames) {
  const QString drawables = QStringLiteral("%1 (%2)").arg(subject, fileNames.join(QStringLiteral(", ")));
  QStringList warnings;
  if (figures.Difference > ColourDifferenceLimit)
    warnings << roughColourTraceWarning(drawables, figures.Difference);
  if (figures.Overlap < SilhouetteOverlapLimit)
    warnings << roughSilhouetteWarning(drawables, figures.Overlap);
  if (figures.PlainRectangle)
    warnings << plainSilhouetteWarning(drawables);
  return warnings;
}

// Gives every made drawable the warnings of the trace it is drawn from.
void addWarnings(QList<TDrawableFile>& files, const TDrawableSourcesMade& made) {
  for (const TDrawnFrom from : {TDrawnFrom::Logo, TDrawnFrom::Silhouette, TDrawnFrom::Background, TDrawnFrom::DarkLogo}) {
    QStringList names;
    for (const TDrawableFile& f : files)
      if (f.Error.isEmpty() && drawnFrom(f.Planned) == from)
        names << f.Planned.FileName;
    if (names.isEmpty())
      continue;
    const QStringList warnings = figureWarnings(*figuresOf(from, made), subjectOf(from), names);
    for (TDrawableFile& f : files)
      if (f.Error.isEmpty() && drawnFrom(f.Planned) == from)
        f.Warnings = warnings;
  }
}

}  // namespace

QList<TDrawableFile> makeDrawables(const TOutputPlan& plan, const TDrawablePictures& pictures, const TArtMaker& art) {
  QList<TDrawableFile> files;
  if (plan.Drawables.isEmpty())
    return files;
  const TDrawableSourcesMade made = drawableSourcesOf(plan, pictures, art);
  for (const TPlannedDrawable& d : plan.Drawables) {
    TDrawableFile file{d, {}, sourceErrorOf(d, made)};
    if (file.Error.isEmpty()) {
      const TDrawableText text = drawableXml(d.Kind, made.Sources);
      if (text.Xml.isEmpty())
        file.Error = text.Error.isEmpty() ? QStringLiteral("no XML was made") : text.Error;
      else
        file.Xml = text.Xml;
    }
    files.append(file);
  }
  addWarnings(files, made);
  return files;
}

QHash<int, QStringList> drawableFaults(const QList<TDrawableFile>& files) {
  QHash<int, QStringList> faults;
  for (const TDrawableFile& f : files)
    if (!f.Error.isEmpty())
      faults[f.Planned.Group] << QStringLiteral("Drawable %1 (%2)").arg(f.Planned.FileName, f.Error);
  return faults;
}

QHash<int, QStringList> drawableWarnings(const QList<TDrawableFile>& files) {
  QHash<int, QStringList> warnings;
  for (const TDrawableFile& f : files)
    for (const QString& w : f.Warnings)
      if (!warnings[f.Planned.Group].contains(w))
        warnings[f.Planned.Group] << w;
  return warnings;
}

QString drawableErrorMessage(const TDrawableFile& file) {
  return QStringLiteral("Drawable %1 cannot be made: %2").arg(file.Planned.Path, file.Error);
}

void saveDrawable(const QByteArray& xml, const QString& path) {
  const AtomicWriteFailure failure = writeFileAtomically(path, xml);
  const QString file = QFileInfo(path).absoluteFilePath();
  if (failure.stage == AtomicWriteFailure::Stage::Create)
    throw EFCreateError(cannotCreateFileMessage(file, failure.reason));
  if (failure)
    throw EWriteError(cannotWriteFileMessage(file, failure.reason));
}
