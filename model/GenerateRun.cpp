#include "model/GenerateRun.h"

#include "imaging/PngWriter.h"
#include "imaging/RenderAhead.h"
#include "model/SetupChoices.h"
#include "model/VectorPictures.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/FileIdentity.h"
#include "platform/WriteRefusal.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace {

// Refuses a plan with files in the way: one of the groups' pictures or the settings file among the
// outputs, or two outputs that are one file.
void refuseFilesInTheWay(const TOutputPlan& plan, const QList<TRunGroup>& groups) {
  QStringList pictures;
  for (const TRunGroup& group : groups)
    pictures << group.Picture << group.DarkPicture;
  if (const QStringList inTheWay = filesInTheWay(plan, pictures); !inTheWay.isEmpty())
    throw EFCreateError(inTheWay.first());
}

// The picture a plan entry is drawn from.
const TKeptPicture& sourceOf(const TPlannedOutput& o, const QList<TRunGroup>& groups) {
  const TRunGroup& group = groups.at(o.Group);
  return o.Dark ? group.DarkSource : group.Source;
}

// The picture a drawable is drawn from (the adaptive background's colour: none).
TKeptPicture drawableSourceOf(const TPlannedDrawable& d, const QList<TRunGroup>& groups) {
  if (d.Kind == TDrawableKind::AdaptiveBackground && d.Group != AdaptiveBackgroundGroup)
    return {};
  const TRunGroup& group = groups.at(d.Group);
  return d.Dark ? group.DarkSource : group.Source;
}

// Refuses a run of which a picture's file is no longer the one loaded, before anything is written.
void refuseChangedPictures(const TOutputPlan& plan, const QList<TRunGroup>& groups) {
  QList<TKeptPicture> pictures;
  for (const TPlannedOutput& o : plan.Pngs)
    pictures << sourceOf(o, groups);
  for (const TPlannedDrawable& d : plan.Drawables)
    pictures << drawableSourceOf(d, groups);
  for (const TKeptPicture& picture : pictures)
    if (!picture.FileUnchanged())
      throw EPictureChanged(pictureChangedMessage(picture.FileName()));
}

// The plan's drawables, made before anything is written; the first that cannot be made ends the run.
QList<TDrawableFile> drawablesOrRefusal(const TOutputPlan& plan, const QList<TRunGroup>& groups, const TArtMaker& art) {
  const QList<TDrawableFile> files = makeDrawables(plan, drawablePicturesOf(groups), art);
  for (const TDrawableFile& f : files)
    if (!f.Error.isEmpty())
      throw EDrawableError(drawableErrorMessage(f));
  return files;
}

// The SVG bytes of each picture, read once: empty for a picture that is no SVG.
class TSvgSources {
public:
  const QByteArray& Of(const TKeptPicture& picture) {
    auto known = std::find_if(FRead.begin(), FRead.end(), [&](const auto& r) { return r.first == picture; });
    if (known == FRead.end()) {
      FRead.append({picture, svgBytesOf(picture)});
      known = std::prev(FRead.end());
    }
    return known->second;
  }

private:
  QList<std::pair<TKeptPicture, QByteArray>> FRead;
};

// An output of an SVG picture is a source of its own, drawn from the vector at the output's size
// when its turn comes; the renderer then copies it as it stands (no resampler reads it) and
// finishes it with the output's look.
void queueSvgImage(RenderAhead& ahead, const QByteArray& svg, const TKeptPicture& picture, const TRectF& zoom,
                   const TPlannedOutput& o, const TRenderLook& look) {
  const QRectF part = svgPartOf(picture, zoom);
  const QSize size(o.Width, o.Height);
  const int source = ahead.AddSource(
      [svg, name = picture.FileName(), part, size] { return renderSvgOutput(svg, name, part, size); });
  ahead.Add(source, o.Width, o.Height, TRectF{0, 0, 1, 1}, false, look);
}

// Queues the plan's images on the renderer, in plan order. Each picture is one source, decoded
// when its first file is rendered: a picture that several groups keep (one file shown by several
// frames, a group following another) is decoded once. An SVG picture is drawn for each output.
void queueImages(RenderAhead& ahead, const TOutputPlan& plan, const QList<TRunGroup>& groups) {
  QList<std::pair<TKeptPicture, int>> sources;
  TSvgSources svgs;
  for (const TPlannedOutput& o : plan.Pngs) {
    const TKeptPicture& picture = sourceOf(o, groups);
    const TRunGroup& group = groups.at(o.Group);
    const TRectF& zoom = o.Dark ? group.DarkZoomRect : group.ZoomRect;
    const TRenderLook look = renderLookOf(o, plan.Choices);
    if (const QByteArray& svg = svgs.Of(picture); !svg.isEmpty()) {
      queueSvgImage(ahead, svg, picture, zoom, o, look);
      continue;
    }
    auto known = std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.first == picture; });
    if (known == sources.end()) {
      sources.append({picture, ahead.AddSource([picture] { return picture.Whole(); })});
      known = std::prev(sources.end());
    }
    ahead.Add(known->second, o.Width, o.Height, zoom, plan.Choices.Smooth, look);
  }
}

}  // namespace

TRunGroup runGroupOf(const TRatioGroup& group) {
  return {group.Caption(), group.Picture,     group.ZoomRect(),
          group.Filename,  group.DarkPicture, group.DarkZoomRect(),
          group.DarkFilename};
}

TDrawablePictures drawablePicturesOf(const QList<TRunGroup>& groups) {
  TDrawablePictures pictures;
  const auto reaches = [&groups](int g) { return g < groups.size(); };
  if (reaches(sizetables::SquareGroup)) {
    pictures.Logo = groups.at(sizetables::SquareGroup).Source;
    pictures.LogoZoom = groups.at(sizetables::SquareGroup).ZoomRect;
  }
  if (reaches(AdaptiveBackgroundGroup)) {
    pictures.Background = groups.at(AdaptiveBackgroundGroup).Source;
    pictures.BackgroundZoom = groups.at(AdaptiveBackgroundGroup).ZoomRect;
  }
  if (reaches(LaunchScreenGroup)) {
    pictures.DarkLogo = groups.at(LaunchScreenGroup).DarkSource;
    pictures.DarkLogoZoom = groups.at(LaunchScreenGroup).DarkZoomRect;
  }
  return pictures;
}

TDrawableFindings drawableFindingsOf(const TOutputPlan& plan, const QList<TRunGroup>& groups, const TArtMaker& art) {
  const QList<TDrawableFile> files = makeDrawables(plan, drawablePicturesOf(groups), art);
  return {drawableFaults(files), drawableWarnings(files)};
}

TRenderLook renderLookOf(const TPlannedOutput& output, const TRunChoices& choices) {
  TRenderLook look;
  if (output.AppStoreIcon) {
    look.Kind = TRenderLook::Opaque;
    look.Background = choices.AppStoreBackground;
  } else if (output.Group == NotificationGroup) {
    look.Kind = TRenderLook::Silhouette;
  }
  return look;
}

TOverwriteQuestion::TAnswer TOverwriteQuestion::Ask(const QString& path) {
  // A folder of that name is no file: nothing to ask, the write reports that it cannot create it.
  // A link counts as a file, also one that leads nowhere; the question names where it leads.
  const QFileInfo existing(path);
  if ((!existing.exists() && !existing.isSymLink()) || existing.isDir())
    return Write;
  if (FRemembered == mrNoToAll)
    return Skip;
  if (FRemembered != mrYesToAll) {
    const QString question = existing.isSymLink()
                                 ? QStringLiteral("%1 exists (a link to %2).  Overwrite?").arg(path, existing.symLinkTarget())
                                 : QStringLiteral("%1 exists.  Overwrite?").arg(path);
    FRemembered = FDialogs.MessageDlg(question, TMsgDlgType::mtWarning,
                                      mbYes | mbNo | mbCancel | mbNoToAll | mbYesToAll, 0);
    if (FRemembered == mrCancel)
      return Cancel;
    if (FRemembered == mrNo || FRemembered == mrNoToAll)
      return Skip;
  }
  return Write;
}

namespace {

const QString Skipping = QStringLiteral("      %1 exists.  Skipping.");

// The overwrite question's answer for an output file; a file kept is logged as skipped.
TOverwriteQuestion::TAnswer askAbout(TOverwriteQuestion& overwrite, const QString& path, const TLogSink& log) {
  const TOverwriteQuestion::TAnswer answer = overwrite.Ask(path);
  if (answer == TOverwriteQuestion::Skip)
    log(Skipping.arg(path));
  return answer;
}

void saveOptsets(const TOutputPlan& plan, const TRunDocuments& documents) {
  if (!plan.AndroidOptset.isEmpty())
    documents.Android->OwnerDocument()->SaveToFile(plan.AndroidOptset);
  if (!plan.iOSOptset.isEmpty())
    documents.iOS->OwnerDocument()->SaveToFile(plan.iOSOptset);
}

// Writes the drawables after the PNG files (progress told before each): each named in the Android
// option set, asked about, logged and written; then the switches and colours that go with them.
// Returns false when the question was answered with Cancel.
bool writeDrawables(const QList<TDrawableFile>& files, const TRunChoices& choices, TOverwriteQuestion& overwrite,
                    const TLogSink& log, const std::function<void()>& progress, TRunDocuments& documents) {
  if (files.isEmpty())
    return true;
  log(QStringLiteral("   Generating Android drawables..."));
  const IXMLAndroidPropertyGroupType properties = documents.Android->PropertyGroup();
  for (const TDrawableFile& f : files) {
    properties->SetChildText(f.Planned.AndroidName, f.Planned.Path);
    progress();
    const TOverwriteQuestion::TAnswer answer = askAbout(overwrite, f.Planned.Path, log);
    if (answer == TOverwriteQuestion::Cancel)
      return false;
    if (answer == TOverwriteQuestion::Skip)
      continue;
    log(QStringLiteral("      ") + f.Planned.Path);
    saveDrawable(f.Xml, f.Planned.Path);
  }
  for (const char* name : sizetables::DrawableSwitches)
    properties->SetChildText(QString::fromLatin1(name), QStringLiteral("true"));
  properties->SetChildText(QString::fromLatin1(sizetables::SplashBackgroundProperty), colourText(choices.AndroidBackground));
  properties->SetChildText(QString::fromLatin1(sizetables::SplashBackgroundDarkProperty),
                           colourText(choices.AndroidBackgroundDark));
  return true;
}

}  // namespace

bool runGeneration(const TOutputPlan& plan, const QList<TRunGroup>& groups, IDialogService& dialogs,
                   const TLogSink& log, const TProgressSink& progress, TRunDocuments& documents,
                   const TArtMaker& art) {
  refuseFilesInTheWay(plan, groups);
  refuseChangedPictures(plan, groups);
  const QList<TDrawableFile> drawables = drawablesOrRefusal(plan, groups, art);
  documents.Android = NewAndroidOptsetWithHeader();
  documents.iOS = NewiOSOptsetWithHeader();
  log(QStringLiteral("Generating images..."));
  // The overwrite question and its last answer live for this run only.
  TOverwriteQuestion overwrite(dialogs);
  const int pngs = int(plan.Pngs.size());
  const int total = pngs + int(drawables.size());

  // Every image of the plan is rendered ahead on all cores, in plan order; the loop below still
  // decides, writes and logs one file at a time, also in plan order, so image i of the queue is
  // the file of plan entry i. An image that is skipped is never taken; leaving the run stops the
  // rendering. The groups cannot change during a run (the window locks them), so their pictures
  // and selections are read once, here; each picture is decoded when its group's files begin.
  RenderAhead ahead;
  queueImages(ahead, plan, groups);
  ahead.Start();
  // Temporary files that a killed run left beside the outputs.
  removeLeftoverTemporaryFiles(plan.Choices.Folder);

  int next = 0;  // the plan entry written next
  for (const int g : groupsLoggedByRun(plan)) {
    log(QStringLiteral("   Generating %1 images...").arg(groups.at(g).Caption));
    for (; next < pngs && plan.Pngs[next].Group == g; ++next) {
      const TPlannedOutput& o = plan.Pngs[next];
      // Named before the existence test: a file that is then skipped is still in the option sets.
      for (const QString& name : o.AndroidNames)
        documents.Android->PropertyGroup()->SetChildText(name, o.Path);
      for (const QString& name : o.iOSOptsetNames())
        documents.iOS->PropertyGroup()->SetChildText(name, o.Path);

      // An existing file is skipped or overwritten by the overwrite question and the remembered
      // answer, then the file is logged and written.
      progress(next, total);
      const TOverwriteQuestion::TAnswer answer = askAbout(overwrite, o.Path, log);
      if (answer == TOverwriteQuestion::Cancel)
        return false;
      if (answer == TOverwriteQuestion::Skip)
        continue;
      log(QStringLiteral("      ") + o.Path);
      savePngBytes(ahead.Take(next), o.Path);
    }
  }
  if (!writeDrawables(drawables, plan.Choices, overwrite, log, [&] { progress(next++, total); }, documents))
    return false;

  progress(total, total);
  saveOptsets(plan, documents);
  log(QStringLiteral("Operation complete."));
  return true;
}

namespace {

// A file the run writes or must never write, with its stamp when it is a regular file.
struct TFileLooked {
  QString path;
  std::optional<TFileState> state;
  bool settings = false;  // the settings file, which the run must never write
};

QList<TFileLooked> lookAt(const QStringList& paths) {
  QList<TFileLooked> files;
  for (const QString& path : paths)
    files.append({path, fileState(path)});
  return files;
}

// The files a run must never write: each picture once, then the settings file.
QList<TFileLooked> filesKept(const TOutputPlan& plan, const QStringList& pictures) {
  QStringList paths;
  for (const QString& picture : pictures)
    if (!picture.isEmpty() && !paths.contains(picture))
      paths << picture;
  QList<TFileLooked> kept = lookAt(paths);
  if (!plan.Choices.SettingsFile.isEmpty())
    kept.append({plan.Choices.SettingsFile, fileState(plan.Choices.SettingsFile), true});
  return kept;
}

bool sameFile(const TFileLooked& a, const TFileLooked& b) {
  return a.state && b.state && a.state->Identity == b.state->Identity;
}

// Sizes are compared before any byte is read.
bool sameBytes(const TFileLooked& a, const TFileLooked& b) {
  return a.state && b.state && a.state->Size == b.state->Size && sameFileContent(a.path, b.path);
}

// The findings for kept files that outputs lead to; such outputs are taken out of their list, and
// the kept files found out of theirs.
QStringList keptFilesAmongOutputs(QList<TFileLooked>& kept, QList<TFileLooked>& outputs) {
  QStringList findings;
  QList<TFileLooked> notFound;
  for (const TFileLooked& file : kept) {
    if (outputs.removeIf([&](const TFileLooked& output) { return sameFile(output, file); }) == 0)
      notFound << file;
    else
      findings << (file.settings ? overwritesSettingsMessage(file.path) : overwritesSourceMessage(file.path));
  }
  kept = notFound;
  return findings;
}

// The findings for kept files whose bytes an output holds: maybe the same file, shown under
// another identity (FUSE).
QStringList keptBytesInOutputs(const QList<TFileLooked>& kept, const QList<TFileLooked>& outputs) {
  QStringList findings;
  for (const TFileLooked& file : kept) {
    const auto output = std::find_if(outputs.begin(), outputs.end(), [&](const auto& o) { return sameBytes(o, file); });
    if (output != outputs.end())
      findings << sameBytesMessage(output->path, file.path, file.settings);
  }
  return findings;
}

// Two outputs lead to one file when they are one file now, or when links lead both names to one
// place where no file is yet (MyApp58x58.png -> MyApp57x57.png before the first run): the first
// write would make the file the second then writes over.
bool samePlace(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
  constexpr Qt::CaseSensitivity letterCase = Qt::CaseInsensitive;
#else
  constexpr Qt::CaseSensitivity letterCase = Qt::CaseSensitive;
#endif
  return !a.isEmpty() && a.compare(b, letterCase) == 0;
}

// The findings for outputs that are one file, each pair once.
QStringList outputsThatAreOneFile(const QList<TFileLooked>& outputs) {
  QStringList targets;
  for (const TFileLooked& output : outputs)
    targets << canonicalTarget(output.path);
  QStringList findings;
  for (qsizetype i = 0; i < outputs.size(); ++i)
    for (qsizetype j = i + 1; j < outputs.size(); ++j)
      if (sameFile(outputs[i], outputs[j]) || samePlace(targets[i], targets[j]))
        findings << sameOutputMessage(outputs[i].path, outputs[j].path);
  return findings;
}

}  // namespace

QStringList filesInTheWay(const TOutputPlan& plan, const QStringList& pictures) {
  // Only a file that is there can be written over; a path that leads nowhere has no stamp.
  const QList<TFileLooked> outputs = lookAt(plan.FilePaths());
  QList<TFileLooked> kept = filesKept(plan, pictures);
  // An output found to be a kept file is not looked at again for the bytes of another.
  QList<TFileLooked> others = outputs;
  const QStringList found = keptFilesAmongOutputs(kept, others);
  return found + keptBytesInOutputs(kept, others) + outputsThatAreOneFile(outputs);
}

QString overwritesSourceMessage(const QString& picture) {
  return QStringLiteral("Output would overwrite the source picture ") + picture;
}

QString overwritesSettingsMessage(const QString& settings) {
  return QStringLiteral("Output would overwrite the settings file ") + settings;
}

QString sameBytesMessage(const QString& output, const QString& kept, bool settings) {
  return QStringLiteral("Output %1 holds the same bytes as the %2 %3: they may be one file reached through a mount")
      .arg(output, settings ? QStringLiteral("settings file") : QStringLiteral("source picture"), kept);
}

QString sameOutputMessage(const QString& first, const QString& second) {
  return QStringLiteral("Outputs %1 and %2 are the same file: the run would write it twice").arg(first, second);
}

QString plannedWriteError(const QString& path, bool optset) {
  const AtomicWriteFailure refusal = atomicWriteRefusal(path);
  if (!refusal)
    return {};
  // Named as the PNG writer and the option-set document name the file they cannot create.
  return cannotCreateFileMessage(optset ? path : QFileInfo(path).absoluteFilePath(), refusal.reason);
}
