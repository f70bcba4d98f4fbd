/*
 * Reads the window's stored choices out of the settings store and turns their text into values:
 * check boxes from "0" and "1", the file set by name, whole numbers in a range, and colours as
 * #RRGGBB. Each of the stored choices read through storedChoice that names nothing allowed raises
 * an EConvertError that names the key, its text and what it may hold. checkedText, fileSetText and
 * colourText give text in the forms these readers accept. runChoicesOf then copies a restored
 * setup into the choices of a run, adding the folder, stem and settings file that the run works
 * from.
 */
#include "model/SetupChoices.h"

#include "platform/Errors.h"
#include "platform/PathRules.h"
#include "settings/Settings.h"
#include "settings/StoredPaths.h"

#include <algorithm>

const QString BaseFilenameKey = QStringLiteral("base_filename");
const QString AndroidKey = QStringLiteral("android");
const QString iPhoneKey = QStringLiteral("iphone");
const QString iPadKey = QStringLiteral("ipad");
const QString OptsetKey = QStringLiteral("optset");
const QString SmoothDownscaleKey = QStringLiteral("smooth_downscale");
const QString AppStoreIconKey = QStringLiteral("appstore_icon");
const QString FileSetKey = QStringLiteral("file_set");
const QString LaunchPointsKey = QStringLiteral("launch_points");
const QString AppStoreBackgroundKey = QStringLiteral("appstore_background");
const QString AdaptiveScaleKey = QStringLiteral("adaptive_scale");
const QString AdaptiveBackgroundKey = QStringLiteral("adaptive_background");
const QString AndroidBackgroundKey = QStringLiteral("android_background");
const QString AndroidBackgroundDarkKey = QStringLiteral("android_background_dark");

QString checkedText(bool checked) { return checked ? QStringLiteral("1") : QStringLiteral("0"); }

// A bare name (no folder part) is kept as written; any name with a folder, relative or not, goes
// through the store's ResolvedPath.
QString resolvedBaseName(const QString& name, const TSettingsStore& settings) {
  return folderOf(name).isEmpty() ? name : settings.ResolvedPath(name);
}

QString restoreBaseName(TSettingsStore& settings) {
  return resolvedBaseName(settings.WindowSetting(BaseFilenameKey), settings);
}

// The counterpart of resolvedBaseName: when PathToStore yields a bare name, "./" is put before it
// so that reading it back still sees a folder and resolves it (a stored "icon" becomes "./icon").
QString baseNameToStore(const QString& name, bool relative, const TSettingsStore& settings) {
  if (folderOf(name).isEmpty())
    return name;
  const QString stored = settings.PathToStore(name, relative);
  return folderOf(stored).isEmpty() ? QStringLiteral("./") + stored : stored;
}

void restoreCheckBoxes(TSetupChoices& choices, TSettingsStore& settings) {
  // The two defaults differ: a missing or empty value leaves a checkedUnlessOff box checked, since
  // only an exact "0" clears it, while checkedWhenOn needs an exact "1".
  const auto checkedUnlessOff = [&settings](const QString& key) {
    return settings.WindowSetting(key) != QStringLiteral("0");
  };
  const auto checkedWhenOn = [&settings](const QString& key) {
    return settings.WindowSetting(key) == QStringLiteral("1");
  };
  choices.Android = checkedUnlessOff(AndroidKey);
  choices.iPhone = checkedUnlessOff(iPhoneKey);
  choices.iPad = checkedUnlessOff(iPadKey);
  choices.Optsets = checkedUnlessOff(OptsetKey);
  choices.Smooth = checkedWhenOn(SmoothDownscaleKey);
  choices.AppStoreIcon = checkedWhenOn(AppStoreIconKey);
  choices.RelativePaths = checkedWhenOn(RelativePathsKey);
}

std::optional<TFileSet> fileSetFromText(const QString& text) {
  // Empty text counts as classic, so a settings file without the key restores the classic set; any
  // other text is refused.
  if (text.isEmpty() || text == fileSetText(TFileSet::Classic))
    return TFileSet::Classic;
  if (text == fileSetText(TFileSet::Current))
    return TFileSet::Current;
  return std::nullopt;
}

QString fileSetText(TFileSet set) {
  return set == TFileSet::Current ? QStringLiteral("current") : QStringLiteral("classic");
}

QString colourText(QRgb colour) {
  // Only the low 24 bits are written, padded to six digits and upper-cased: 0xFF00A0FF gives
  // "#00A0FF".
  return QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

namespace {

// A whole number from min to max; empty gives the default.
std::optional<int> wholeNumberFromText(const QString& text, int min, int max, int empty) {
  // Empty text gives the default. Text that toInt cannot read, or a number outside min to max
  // (both ends allowed), gives nothing.
  if (text.isEmpty())
    return empty;
  bool ok = false;
  const int number = text.toInt(&ok);
  if (!ok || number < min || number > max)
    return std::nullopt;
  return number;
}

}  // namespace

std::optional<int> launchPointsFromText(const QString& text) {
  return wholeNumberFromText(text, MinLaunchPoints, MaxLaunchPoints, DefaultLaunchPoints);
}

std::optional<int> adaptiveScaleFromText(const QString& text) {
  return wholeNumberFromText(text, MinAdaptiveScale, MaxAdaptiveScale, DefaultAdaptiveScale);
}

// The one-argument form gives DefaultAppStoreBackground for empty text.
std::optional<QRgb> colourFromText(const QString& text) { return colourFromText(text, DefaultAppStoreBackground); }

std::optional<QRgb> colourFromText(const QString& text, QRgb empty) {
  if (text.isEmpty())
    return empty;
  // Six hex digits exactly: no sign, no space, no "0x".
  const auto hex = [](QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); };
  // The length check rules out "#FFF", "#00A0FF00" and a missing "#" before any digit is read.
  if (text.size() != 7 || text[0] != u'#' || !std::all_of(text.begin() + 1, text.end(), hex))
    return std::nullopt;
  // The colour is made opaque: "#00a0ff" gives 0xFF00A0FF.
  return 0xFF000000u | text.mid(1).toUInt(nullptr, 16);
}

namespace {

// The stored value of a key, read by the rule given; a value that names nothing is refused with
// what the key may hold.
template <typename Read>
auto storedChoice(TSettingsStore& settings, const QString& key, Read read, const QString& allowed) {
  // storedChoice calls the reader with the text alone; a refused value yields, for instance, "The
  // settings file's adaptive_scale=abc is not allowed (a whole percentage from …)".
  const QString text = settings.WindowSetting(key);
  const auto value = read(text);
  if (!value)
    throw EConvertError(QStringLiteral("The settings file's %1=%2 is not allowed (%3)")
                            .arg(key, text, allowed));
  return *value;
}

}  // namespace

namespace {

// The Android drawables' scale and colours, and whether a picture is set for the adaptive background.
void restoreDrawableChoices(TSetupChoices& choices, TSettingsStore& settings) {
  choices.AdaptiveScale = storedChoice(settings, AdaptiveScaleKey, adaptiveScaleFromText,
                                       QStringLiteral("a whole percentage from %1 to %2")
                                           .arg(MinAdaptiveScale)
                                           .arg(MaxAdaptiveScale));
  const QString colour = QStringLiteral("a colour as #RRGGBB");
  // Each colour key has its own default for empty text, so colourOr builds a one-argument reader
  // around it for storedChoice.
  const auto colourOr = [](QRgb empty) { return [empty](const QString& text) { return colourFromText(text, empty); }; };
  choices.AdaptiveBackground = storedChoice(settings, AdaptiveBackgroundKey, colourOr(DefaultAdaptiveBackground), colour);
  choices.AndroidBackground = storedChoice(settings, AndroidBackgroundKey, colourOr(DefaultAndroidBackground), colour);
  choices.AndroidBackgroundDark =
      storedChoice(settings, AndroidBackgroundDarkKey, colourOr(DefaultAndroidBackgroundDark), colour);
  // True when a picture name is stored under the adaptive background group's key in "images"; the
  // picture itself is not read here.
  choices.AdaptiveBackgroundPicture = !settings.ImageSetting(groupInfo(AdaptiveBackgroundGroup).Key).isEmpty();
}

}  // namespace

void restoreFileChoices(TSetupChoices& choices, TSettingsStore& settings) {
  choices.FileSet = storedChoice(settings, FileSetKey, fileSetFromText,
                                 fileSetText(TFileSet::Classic) + QStringLiteral(" or ") + fileSetText(TFileSet::Current));
  choices.LaunchPoints = storedChoice(settings, LaunchPointsKey, launchPointsFromText,
                                      QStringLiteral("a whole number of points from %1 to %2")
                                          .arg(MinLaunchPoints)
                                          .arg(MaxLaunchPoints));
  // The cast picks the one-argument colourFromText out of its two overloads; storedChoice's Read
  // parameter cannot be deduced from an overloaded name.
  choices.AppStoreBackground = storedChoice(settings, AppStoreBackgroundKey,
                                            static_cast<std::optional<QRgb> (*)(const QString&)>(colourFromText),
                                            QStringLiteral("a colour as #RRGGBB"));
  // The dark launch screen is on exactly when a name is stored under the launch screen group's
  // dark key.
  choices.DarkLaunchScreen = !settings.ImageSetting(groupInfo(LaunchScreenGroup).DarkKey).isEmpty();
  restoreDrawableChoices(choices, settings);
}

TRunChoices runChoicesOf(const TSetupChoices& setup, const TSettingsStore& settings) {
  // The base name is resolved here so that Folder and Stem come from the full path, not from the
  // form in which the name is stored.
  const QString baseName = resolvedBaseName(setup.BaseName, settings);
  TRunChoices run;
  run.Android = setup.Android;
  run.iPhone = setup.iPhone;
  run.iPad = setup.iPad;
  run.Optsets = setup.Optsets;
  run.Smooth = setup.Smooth;
  run.AppStoreIcon = setup.AppStoreIcon;
  run.FileSet = setup.FileSet;
  run.LaunchPoints = setup.LaunchPoints;
  run.AppStoreBackground = setup.AppStoreBackground;
  run.DarkLaunchScreen = setup.DarkLaunchScreen;
  run.AdaptiveScale = setup.AdaptiveScale;
  run.AdaptiveBackground = setup.AdaptiveBackground;
  run.AdaptiveBackgroundPicture = setup.AdaptiveBackgroundPicture;
  run.AndroidBackground = setup.AndroidBackground;
  run.AndroidBackgroundDark = setup.AndroidBackgroundDark;
  run.Folder = folderOf(baseName);
  run.Stem = stemOf(baseName);
  // The run also carries the settings file's own path.
  run.SettingsFile = settings.Path();
  return run;
}
