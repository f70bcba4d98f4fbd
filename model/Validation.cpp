/*
 * Builds the setup check from the groups' state and the Setup tab's choices. groupCheckOf copies
 * what the check needs from one group into a TGroupCheck: its selection, its picture faults and,
 * for alpha-only groups, the opaque share. checkSetup then goes through those records and the base
 * file name, adding indented lines to the verdict. When no device is checked it stops at once with
 * NoDevice set and no lines. Each group is checked in full even after an earlier one fails, so the
 * log lists every fault.
 */
#include "model/Validation.h"

#include "model/GroupWarnings.h"
#include "model/RatioGroup.h"
#include "model/SelectionGeometry.h"
#include "platform/PathRules.h"

#include <QFileInfo>

const QString NoDeviceMessage = QStringLiteral("An output device must be checked");
const QString SetupErrorsMessage = QStringLiteral("Errors were found in setup.  Please correct.");
const QString ReadyMessage = QStringLiteral("Ready to generate images");

QString pictureFaultOf(const TKeptPicture& picture) {
  if (picture.IsEmpty() || picture.FileUnchanged())
    return {};
  const QString file = picture.FileName();
  // A regular file still at the path means it was replaced since loading; no file there means it
  // is missing.
  return (QFileInfo(file).isFile() ? QStringLiteral("changed on disk since it was loaded: ")
                                   : QStringLiteral("missing: ")) +
         file;
}

TGroupCheck groupCheckOf(const TRatioGroup& group, bool alphaOnly) {
  TGroupCheck check;
  check.Caption = group.Caption();
  check.HasPicture = !group.Picture.IsEmpty();
  check.SelectRect = group.SelectRect;
  check.ImageRect = group.ImageRect();
  check.PictureFault = pictureFaultOf(group.Picture);
  check.DarkPictureFault = pictureFaultOf(group.DarkPicture);
  check.AlphaOnly = alphaOnly;
  // Measured over the zoomed selection, and only for alpha-only groups with a picture; otherwise
  // it stays 0, which keeps checkGroup's plain-square warning from firing.
  if (alphaOnly && check.HasPicture)
    check.OpaqueShare = group.Picture.OpaqueShareIn(group.ZoomRect());
  return check;
}

namespace {

// The lines of one group's check; false when it fails.
bool checkGroup(const TGroupCheck& group, QStringList& log) {
  bool result = true;
  log << QStringLiteral("   Validating ") + group.Caption + QStringLiteral("...");
  if (!group.HasPicture) {
    result = false;
    log << QStringLiteral("      INVALID Bitmap (Empty)");
  } else if (!group.PictureFault.isEmpty()) {
    result = false;
    log << QStringLiteral("      INVALID Bitmap (%1)").arg(group.PictureFault);
  } else {
    log << QStringLiteral("      Bitmap Ok");
  }
  // Checked apart from the main picture, so one group can log both faults.
  if (!group.DarkPictureFault.isEmpty()) {
    result = false;
    log << QStringLiteral("      INVALID Dark mode picture (%1)").arg(group.DarkPictureFault);
  }
  // A coordinate that is not a number makes the rectangle empty as well.
  if (group.SelectRect.IsEmpty()) {
    result = false;
    log << QStringLiteral("      INVALID Selection rectangle (Empty)");
  } else if (group.HasPicture && isOutside(group.SelectRect, group.ImageRect)) {
    // It would make every output of the group fully transparent.
    result = false;
    log << QStringLiteral("      INVALID Selection rectangle (outside the picture)");
  } else {
    log << QStringLiteral("      Selection rectangle Ok");
  }
  // A drawable is made from the picture and selection, so it is said only once they are in order.
  if (result && !group.DrawableFaults.isEmpty()) {
    result = false;
    for (const QString& fault : group.DrawableFaults)
      log << QStringLiteral("      INVALID ") + fault;
  }
  // Only logged: result stays as it is, so the warning never fails the check.
  if (group.AlphaOnly && group.HasPicture && group.OpaqueShare >= PlainSquareOpaqueShare)
    log << QStringLiteral("      WARNING ") + plainSquareWarning(group.OpaqueShare);
  for (const QString& warning : group.DrawableWarnings)
    log << QStringLiteral("      WARNING ") + warning;
  return result;
}

}  // namespace

TSetupVerdict checkSetup(const TSetupCheck& setup) {
  TSetupVerdict verdict;
  if (!setup.iPhone && !setup.iPad && !setup.Android) {
    verdict.NoDevice = true;
    return verdict;
  }
  bool result = true;
  QStringList& log = verdict.Lines;

  log << QStringLiteral("Validating Ratio Inputs...");
  for (const TGroupCheck& group : setup.Groups)
    result = checkGroup(group, log) && result;

  log << QStringLiteral("Validating Outputs...");
  const QString& baseName = setup.BaseName;
  // The three base-name checks are tried in order and stop at the first that fails.
  if (!isValidPath(baseName)) {
    result = false;
    log << QStringLiteral("   Incorrect path for base name: ") + baseName;
  } else if (folderOf(baseName).isEmpty()) {
    result = false;
    log << QStringLiteral("   No directory found at specified path for base name: ") + baseName;
  } else if (const QStringList findings = setup.FilesInTheWay ? setup.FilesInTheWay() : QStringList();
             !findings.isEmpty()) {
    result = false;
    for (const QString& finding : findings)
      log << QStringLiteral("   INVALID ") + finding;
  }
  verdict.Ok = result;
  return verdict;
}
