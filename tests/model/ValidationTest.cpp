/*
 * Each test builds a TSetupCheck from cleanSetup, changes one part of it, runs checkSetup and
 * compares the verdict's Ok flag and log lines with what the Generate tab should show. Groups
 * either come as literal check rows or are made by groupCheckOf from a TRatioGroup whose picture
 * was loaded or assigned. The output step depends on the base name and on the FilesInTheWay
 * callback, which the check calls only once the name itself is usable. Every test starts from a
 * fresh clean setup, so no change carries over from one case to the next.
 */
#include "model/Validation.h"

#include "catalogue/SizeInfo.h"
#include "model/RatioGroup.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Two groups whose picture lies on 0,0 - 100,100 of the preview, with selections inside it.
TSetupCheck cleanSetup() {
  // Device flags are left at their defaults here. The clean row passes with NoDevice false, so
  // those defaults must leave at least one device checked.
  TSetupCheck s;
  const TRectF picture{0, 0, 100, 100};
  // Both selections lie inside the 0,0 - 100,100 picture, so each group logs only Ok lines. The
  // 2.16:1 one spans the full width and 46 of the height.
  s.Groups = {{QStringLiteral("1:1"), true, TRectF{0, 0, 50, 50}, picture},
              {QStringLiteral("2.16:1"), true, TRectF{0, 0, 100, 46}, picture}};
  // A full path with a folder part and no forbidden characters, so the base name produces no
  // finding.
  s.BaseName = QStringLiteral("/out/MyApp.png");
  // An empty list means the output step adds nothing after its header, so a clean log ends at
  // "Validating Outputs...".
  s.FilesInTheWay = [] { return QStringList(); };
  return s;
}

}  // namespace

// The check's log lines and verdict, as opening the Generate tab shows them.
TEST(Validation, LogsEachFindingAndGivesTheVerdict) {
  // The row using this expects a NaN width to count as an empty selection rather than one outside
  // the picture.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The change is applied to a fresh clean setup. The expected lines are matched as one contiguous
  // run, located by the first of them.
  struct Row {
    const char* says;
    std::function<void(TSetupCheck&)> change;
    bool ok;
    QStringList expected;  // lines that must be there, one after the other
  } rows[] = {
      {"a clean setup passes with every line Ok", [](TSetupCheck&) {}, true,
       {"Validating Ratio Inputs...", "   Validating 1:1...", "      Bitmap Ok", "      Selection rectangle Ok",
        "   Validating 2.16:1...", "      Bitmap Ok", "      Selection rectangle Ok", "Validating Outputs..."}},
      {"a group without picture", [](TSetupCheck& s) { s.Groups[1].HasPicture = false; }, false,
       {"   Validating 2.16:1...", "      INVALID Bitmap (Empty)", "      Selection rectangle Ok"}},
      {"an empty selection", [](TSetupCheck& s) { s.Groups[0].SelectRect = TRectF{10, 10, 10, 20}; }, false,
       {"   Validating 1:1...", "      Bitmap Ok", "      INVALID Selection rectangle (Empty)"}},
      {"a selection that is not a number is empty",
       [nan](TSetupCheck& s) { s.Groups[0].SelectRect = TRectF{0, 0, nan, 50}; }, false,
       {"      INVALID Selection rectangle (Empty)"}},
      {"a selection beside the picture", [](TSetupCheck& s) { s.Groups[0].SelectRect = TRectF{120, 0, 170, 50}; },
       false, {"   Validating 1:1...", "      Bitmap Ok", "      INVALID Selection rectangle (outside the picture)"}},
      {"without a picture only the picture is reported",
       [](TSetupCheck& s) {
         // With the picture missing, the selection beside it still logs Ok: only the picture fault
         // is reported.
         s.Groups[0].HasPicture = false;
         s.Groups[0].SelectRect = TRectF{120, 0, 170, 50};
       },
       false, {"   Validating 1:1...", "      INVALID Bitmap (Empty)", "      Selection rectangle Ok"}},
      {"a drawable that cannot be made, after the group's own lines",
       [](TSetupCheck& s) {
         // Each fault is logged with "INVALID " after the group's Selection line and before the
         // next group's header.
         s.Groups[0].DrawableFaults = {QStringLiteral("Drawable MyAppSplash.xml (too many paths)"),
                                       QStringLiteral("Drawable MyAppSplashV31.xml (too many paths)")};
       },
       false,
       {"   Validating 1:1...", "      Bitmap Ok", "      Selection rectangle Ok",
        "      INVALID Drawable MyAppSplash.xml (too many paths)", "      INVALID Drawable MyAppSplashV31.xml (too many paths)",
        "   Validating 2.16:1..."}},
      {"a drawable is not reported over a picture that fails",
       [](TSetupCheck& s) {
         // With the Bitmap line failing, the drawable fault is expected to be left out of the log.
         s.Groups[0].HasPicture = false;
         s.Groups[0].DrawableFaults = {QStringLiteral("Drawable MyAppSplash.xml (no picture)")};
       },
       false, {"   Validating 1:1...", "      INVALID Bitmap (Empty)", "      Selection rectangle Ok", "   Validating 2.16:1..."}},
      {"a base name that is no path", [](TSetupCheck& s) { s.BaseName = QStringLiteral("/out/a|b.png"); }, false,
       {"Validating Outputs...", "   Incorrect path for base name: /out/a|b.png"}},
      {"an empty base name", [](TSetupCheck& s) { s.BaseName.clear(); }, false,
       {"Validating Outputs...", "   Incorrect path for base name: "}},
      {"a base name without folder", [](TSetupCheck& s) { s.BaseName = QStringLiteral("MyApp.png"); }, false,
       {"Validating Outputs...", "   No directory found at specified path for base name: MyApp.png"}},
      {"files in the way",
       [](TSetupCheck& s) { s.FilesInTheWay = [] { return QStringList{"first finding", "second finding"}; }; },
       false, {"Validating Outputs...", "   INVALID first finding", "   INVALID second finding"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.says);
    // A new setup for each row keeps one row's change from reaching the next.
    TSetupCheck setup = cleanSetup();
    row.change(setup);
    const TSetupVerdict verdict = checkSetup(setup);
    EXPECT_FALSE(verdict.NoDevice);
    EXPECT_EQ(verdict.Ok, row.ok);
    // 1 + 3 per group + 1 lines, then the findings of the outputs.
    EXPECT_GE(verdict.Lines.size(), 8);
    // Only the window starting at the first expected line is compared, so lines around it may
    // differ. For passing rows the whole log is compared as well.
    const qsizetype at = verdict.Lines.indexOf(row.expected.first());
    EXPECT_EQ(verdict.Lines.mid(at, row.expected.size()).join(u'\n').toStdString(), row.expected.join(u'\n').toStdString());
    if (row.ok)
      EXPECT_EQ(verdict.Lines.join(u'\n').toStdString(), row.expected.join(u'\n').toStdString());
  }
}

// With no device checked, the verdict has no lines at all and Ok is false.
TEST(Validation, NoDeviceEndsTheCheckBeforeAnyLine) {
  TSetupCheck setup = cleanSetup();
  setup.Android = setup.iPhone = setup.iPad = false;
  const TSetupVerdict verdict = checkSetup(setup);
  EXPECT_TRUE(verdict.NoDevice);
  EXPECT_FALSE(verdict.Ok);
  EXPECT_TRUE(verdict.Lines.isEmpty());
  EXPECT_EQ(NoDeviceMessage, QStringLiteral("An output device must be checked"));
  // A pointer to member lets one loop turn on each device flag by itself.
  for (auto only : {&TSetupCheck::Android, &TSetupCheck::iPhone, &TSetupCheck::iPad}) {
    TSetupCheck one = cleanSetup();
    one.Android = one.iPhone = one.iPad = false;
    // Only the chosen flag is set, proving that any single device is enough to pass.
    one.*only = true;
    EXPECT_TRUE(checkSetup(one).Ok);
  }
}

// The files are looked at only when the base file name is otherwise in order.
TEST(Validation, AsksForTheFilesInTheWayOnlyForAUsableBaseName) {
  // Only the first name has both a folder part and no forbidden character, so only it should reach
  // the callback.
  for (const auto& [baseName, asked] : {std::pair{"/out/MyApp.png", true}, std::pair{"MyApp.png", false},
                                        std::pair{"/out/a<b.png", false}}) {
    TSetupCheck setup = cleanSetup();
    setup.BaseName = QString::fromLatin1(baseName);
    bool called = false;
    // Capturing called by reference records whether checkSetup invoked the callback at all.
    setup.FilesInTheWay = [&called] {
      called = true;
      return QStringList();
    };
    checkSetup(setup);
    EXPECT_EQ(called, asked) << baseName;
  }
}

// A group whose files are drawn from the alpha alone (the notification icons) is warned about when
// 90 % or more of its selection is opaque (a logo transparent only at its corners gives a rounded
// white square): the warning follows its lines and fails nothing. Another group, or a selection
// with more transparent parts, gets no warning.
TEST(Validation, AMostlyOpaqueNotificationSelectionIsWarnedAbout) {
  // 40 x 40, opaque but for the given transparent pixels.
  const auto pictureWith = [](const std::function<bool(int x, int y)>& transparent) {
    // Each picture is 40 x 40, or 1600 pixels. The four 4 x 4 corners make 64 pixels, which is 4 %
    // transparent and 96 % opaque.
    QImage picture(40, 40, QImage::Format_ARGB32);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        picture.setPixel(x, y, transparent(x, y) ? qRgba(0, 0, 0, 0) : qRgba(200, 30, 30, 255));
    TBitmap bitmap;
    bitmap.Assign(picture);
    return bitmap;
  };
  // A band with x < 4 is 160 pixels (10 %), leaving exactly 90 % opaque, which is still warned
  // about. With x < 8, 80 % is opaque and there is no warning.
  const auto corner = [](int x, int y) { return (x < 4 || x >= 36) && (y < 4 || y >= 36); };  // 4 %
  const QString plain = QStringLiteral(
      "      WARNING The notification icon will be a plain square: use a picture with transparent parts.");
  const QString nearly = QStringLiteral("      WARNING The notification icon will be nearly a plain square (%1 % of "
                                        "the selection is opaque): use a picture with transparent parts.");
  const struct {
    const char* what;
    TBitmap picture;
    bool alphaOnly;
    QString warning;  // empty: none
  } cases[] = {
      {"an opaque selection", pictureWith([](int, int) { return false; }), true, plain},
      {"a logo transparent only at its corners", pictureWith(corner), true, nearly.arg(96)},
      {"a band of 10 %", pictureWith([](int x, int) { return x < 4; }), true, nearly.arg(90)},
      {"a band of 20 %", pictureWith([](int x, int) { return x < 8; }), true, QString()},
      {"an opaque selection of another group", pictureWith([](int, int) { return false; }), false, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRatioGroup group = ratioGroupOf(NotificationGroup);
    group.Picture = c.picture;
    // The selection covers the whole image, so the opaque share is counted over all 1600 pixels.
    group.SelectRect = group.ImageRect();
    TSetupCheck setup = cleanSetup();
    setup.Groups = {groupCheckOf(group, c.alphaOnly)};
    const TSetupVerdict verdict = checkSetup(setup);
    // Even a plain-square warning leaves the verdict passing.
    EXPECT_TRUE(verdict.Ok);
    const QStringList expected = {"   Validating notification (1:1)...", "      Bitmap Ok", "      Selection rectangle Ok"};
    // Skipping the "Validating Ratio Inputs..." header, the four lines are the group's three plus
    // either the warning or, with no warning, the outputs header that follows directly.
    EXPECT_EQ(verdict.Lines.mid(1, 4).join(u'\n').toStdString(),
              (expected + QStringList{c.warning.isEmpty() ? "Validating Outputs..." : c.warning}).join(u'\n').toStdString());
  }
}

// A picture whose file is gone since it was loaded fails the check as missing, one whose file
// changed fails as changed (the run would refuse it), for the group's picture and its dark-mode
// picture alike; an unchanged file passes.
TEST(Validation, APictureWhoseFileIsGoneOrChangedFailsTheCheck) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString light = dir.filePath(QStringLiteral("light.png")), dark = dir.filePath(QStringLiteral("dark.png"));
  // The side is a parameter so that a case can rewrite a file at 50 pixels, which then differs
  // from the 40-pixel file that was loaded.
  const auto save = [](const QString& path, int side) {
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 30, 30, 255));
    ASSERT_TRUE(picture.save(path));
  };
  const struct {
    const char* what;
    std::function<void()> change;
    bool ok;
    QStringList expected;
  } cases[] = {
      {"both unchanged", [] {}, true, {"      Bitmap Ok", "      Selection rectangle Ok", "Validating Outputs..."}},
      {"the picture deleted", [&] { QFile::remove(light); }, false,
       {"      INVALID Bitmap (missing: " + light + ")", "      Selection rectangle Ok"}},
      {"the picture rewritten", [&] { save(light, 50); }, false,
       {"      INVALID Bitmap (changed on disk since it was loaded: " + light + ")", "      Selection rectangle Ok"}},
      {"the dark picture deleted", [&] { QFile::remove(dark); }, false,
       {"      Bitmap Ok", "      INVALID Dark mode picture (missing: " + dark + ")", "      Selection rectangle Ok"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are rewritten at 40 pixels before each case, so an earlier deletion or rewrite
    // does not affect the next load.
    save(light, 40);
    save(dark, 40);
    TRatioGroup group = ratioGroupOf(LaunchScreenGroup);
    // Loading happens before the change, so the check compares the disk against the files as they
    // were when loaded.
    loadGroupPicture(group, light);
    loadGroupDarkPicture(group, dark);
    group.SelectRect = group.DefaultSelection();
    c.change();
    TSetupCheck setup = cleanSetup();
    setup.Groups = {groupCheckOf(group, false)};
    const TSetupVerdict verdict = checkSetup(setup);
    EXPECT_EQ(verdict.Ok, c.ok);
    // Skipping the ratio-inputs header and the group's header, the window starts at the Bitmap
    // line. A dark-picture fault appears between Bitmap and Selection.
    EXPECT_EQ(verdict.Lines.mid(2, c.expected.size()).join(u'\n').toStdString(), c.expected.join(u'\n').toStdString());
  }
}
