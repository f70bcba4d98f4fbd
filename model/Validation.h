#pragma once

#include "platform/Types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The check of the setup that opening the Generate tab runs (and the command line before a run): a
// pure function from the groups' state and the Setup tab's choices to the lines it logs and its
// verdict.

// What the check reads of one group.
struct TGroupCheck {
  QString Caption;        // "1:1", "2.16:1", ...
  bool HasPicture = false;
  TRectF SelectRect;      // preview coordinates
  TRectF ImageRect;       // where the picture lies in the preview
  // Its files are drawn from the picture's alpha alone (Android notification icons): a selection
  // PlainSquareOpaqueShare or more opaque gets plainSquareWarning, a warning that fails nothing.
  bool AlphaOnly = false;
  double OpaqueShare = 0;  // the share of the selected part of the picture that is fully opaque
  // Why the picture, or the dark-mode picture, that the group holds can no longer be used:
  // pictureFaultOf; empty when it can.
  QString PictureFault;
  QString DarkPictureFault;
  // The drawables drawn from the group's pictures that cannot be made (drawableFaults of
  // model/AndroidDrawables: "Drawable <file name> (<reason>)"); each fails the check, once the
  // group's picture and selection have passed it.
  QStringList DrawableFaults;
  // The warnings of the traces of the drawables drawn from the group's pictures (drawableWarnings):
  // logged as warnings, which fail nothing.
  QStringList DrawableWarnings;
};

class TKeptPicture;
class TRatioGroup;

// "missing: <file>" when the file a kept picture was loaded from is gone, "changed on disk since it
// was loaded: <file>" when it is another file now (a run would refuse it); empty while it is
// unchanged, and for no picture or one in memory.
QString pictureFaultOf(const TKeptPicture& picture);

// What the check reads of a group's state; alphaOnly for a group whose files are drawn from the
// alpha alone (its selection is then looked at for a transparent pixel).
TGroupCheck groupCheckOf(const TRatioGroup& group, bool alphaOnly);

struct TSetupCheck {
  bool Android = true;
  bool iPhone = true;
  bool iPad = true;
  QList<TGroupCheck> Groups;  // the groups the run uses (groupsOfRun), in group order
  QString BaseName;           // as the Setup tab shows it
  // Why the run's files may not be written as planned (filesInTheWay of model/GenerateRun: a source
  // picture or the settings file among the outputs, two outputs that are one file), one message a
  // finding; asked only when the base file name is otherwise in order (it looks at the files).
  std::function<QStringList()> FilesInTheWay;
};

struct TSetupVerdict {
  bool NoDevice = false;  // nothing was checked: NoDeviceMessage, and no lines
  bool Ok = false;        // every check passed
  QStringList Lines;      // the findings, in order, indented as the log shows them
};

TSetupVerdict checkSetup(const TSetupCheck& setup);

// The messages that end a check: no device chosen, a failed check, a clean one.
extern const QString NoDeviceMessage;
extern const QString SetupErrorsMessage;
extern const QString ReadyMessage;
