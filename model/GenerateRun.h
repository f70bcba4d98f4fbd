#pragma once

#include "imaging/KeptPicture.h"
#include "imaging/RenderImage.h"
#include "model/AndroidDrawables.h"
#include "model/OutputPlan.h"
#include "model/RatioGroup.h"
#include "optset/AndroidOptset.h"
#include "optset/iOSOptset.h"
#include "platform/Dialogs.h"
#include "platform/Types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The generation run, without a window: every file of the plan is rendered from its group's
// picture and selection, asked about when it exists, logged and written, and the option-set files
// are saved at the end. The window's Generate action and the command line both run it.

// A drawable of the run that cannot be made.
class EDrawableError : public Exception {
  using Exception::Exception;
};

// What the run reads of one group: the caption its log line names, the picture as the group keeps
// it (the run has the whole picture decoded again when it renders the group's files) and the
// selection as fractions of the picture (ZoomRect), and the file the picture was read from (empty
// when none), which the run never writes; the same of its dark-mode picture, for a group that has
// one.
struct TRunGroup {
  QString Caption;
  TKeptPicture Source;
  TRectF ZoomRect;
  QString Picture;
  TKeptPicture DarkSource = {};
  TRectF DarkZoomRect = {};
  QString DarkPicture = {};
};

// What the run reads of a group's state.
TRunGroup runGroupOf(const TRatioGroup& group);

// The pictures the plan's drawables are drawn from, out of the groups (indexed by group index; a
// group the list does not reach gives no picture).
TDrawablePictures drawablePicturesOf(const QList<TRunGroup>& groups);

// How the file of a plan entry is finished: the App Store icon opaque over the chosen background,
// a notification icon (drawn by Android from its alpha alone) as a white silhouette, every other
// file as drawn.
TRenderLook renderLookOf(const TPlannedOutput& output, const TRunChoices& choices);

// Where the run's lines go and how it shows progress (entries done of entries to make; called
// before each file and once at the end).
using TLogSink = std::function<void(const QString& line)>;
using TProgressSink = std::function<void(int done, int total)>;

// The option-set documents of a run, held through their roots; the run replaces both at its start.
struct TRunDocuments {
  IXMLAndroidProjectType Android;
  IXMLiOSProjectType iOS;
};

// The overwrite question of one run: asked for each existing output file until an answer "to all"
// is given, which then holds for the rest of the run.
class TOverwriteQuestion {
public:
  enum TAnswer { Write, Skip, Cancel };
  explicit TOverwriteQuestion(IDialogService& dialogs) : FDialogs(dialogs) {}
  // What happens to the output file at that path: one that does not exist (or is a folder) is
  // written without a question.
  TAnswer Ask(const QString& path);

private:
  IDialogService& FDialogs;
  int FRemembered = mrYes;
};

// Runs the plan over the groups (indexed by the plan's group index; every group of groupsOfRun is
// there, and a dark entry is drawn from its group's dark-mode picture). Returns false when an overwrite
// question was answered with Cancel (nothing more is written, no option-set file is saved).
// Errors (a file that cannot be written, say) are raised and end the run. A plan with files in the
// way (filesInTheWay: a group's picture or the settings file among the outputs, two outputs that
// are one file) is refused before anything is written, as the check of the setup refuses it, and so
// is a run of which a picture's file changed since the picture was loaded (EPictureChanged,
// naming the first such file in plan order): the files are never made from another picture than the
// one the frame shows. The pictures are decoded as their groups' files are rendered, at most two held
// at a time; one needed again later is let go and decoded again when a third is waited for
// (RenderAhead). The plan's Android drawables are made by art (makeDrawables) before anything is
// written; one that cannot be made ends the run there (EDrawableError, drawableErrorMessage). They
// are written after the PNG files under a heading of their own, asked about, logged and named in the
// Android option set like the PNG files, which then also switches them on and names the splash's
// colours.
bool runGeneration(const TOutputPlan& plan, const QList<TRunGroup>& groups, IDialogService& dialogs,
                   const TLogSink& log, const TProgressSink& progress, TRunDocuments& documents,
                   const TArtMaker& art = pictureArtPart);

// What the plan's drawables, made from the groups' pictures by art, tell the check and the
// warnings, by group: the faults (drawableFaults) and the traces' warnings (drawableWarnings); none
// for a plan without drawables.
struct TDrawableFindings {
  QHash<int, QStringList> Faults;
  QHash<int, QStringList> Warnings;
};
TDrawableFindings drawableFindingsOf(const TOutputPlan& plan, const QList<TRunGroup>& groups, const TArtMaker& art);

// Why the plan may not be run as it stands, one message a finding, found before anything is
// written. A run never writes the files it reads: the groups' pictures (as given) and the settings
// file it was set up from (the plan's Choices.SettingsFile). Refused:
//   - an output that leads to one of them (platform/FileIdentity), so that another spelling, a link,
//     a hard link or a bind mount is no way around it (overwritesSourceMessage,
//     overwritesSettingsMessage);
//   - an existing output that holds the bytes of one of them: a file system in user space (FUSE)
//     may show one file under two identities (sameBytesMessage). Only files of the same size are
//     read;
//   - two outputs that are one file, one reached through a link to the other (sameOutputMessage).
QStringList filesInTheWay(const TOutputPlan& plan, const QStringList& pictures);

// "Output would overwrite the source picture <path>" and "Output would overwrite the settings file
// <path>": the check's findings, and the run's error.
QString overwritesSourceMessage(const QString& picture);
QString overwritesSettingsMessage(const QString& settings);
// "Output <output> holds the same bytes as the source picture <picture>: they may be one file
// reached through a mount" (or "the settings file <path>").
QString sameBytesMessage(const QString& output, const QString& kept, bool settings);
// "Outputs <first> and <second> are the same file: the run would write it twice".
QString sameOutputMessage(const QString& first, const QString& second);

// The error the run would end with on coming to write this file of the plan (a PNG file, or an
// option-set file when optset is true), found without writing anything: a missing folder, a file
// in the folder's place, a folder or a pipe in the file's place, a link to nothing. Empty when the
// write would start.
QString plannedWriteError(const QString& path, bool optset);
