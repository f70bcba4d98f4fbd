#include "model/AndroidDrawables.h"

#include "catalogue/SizeInfo.h"
#include "support/SquareArt.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <tuple>

namespace {

// The pictures told apart by their sizes: the logo 8 px, the adaptive background 9, the dark logo 10.
TDrawablePictures threePictures() {
  const auto picture = [](int side) {
    TBitmap bitmap(side, side);
    bitmap.Clear(0xFF808080u);
    return TKeptPicture(bitmap);
  };
  const TRectF zoom{0.25f, 0.25f, 0.75f, 0.75f};
  return {picture(8), zoom, picture(9), zoom, picture(10), zoom};
}

TOutputPlan androidPlan(bool backgroundPicture, bool darkPicture) {
  TRunChoices c;
  c.FileSet = TFileSet::Current;
  c.iPhone = c.iPad = false;
  c.AdaptiveBackgroundPicture = backgroundPicture;
  c.DarkLaunchScreen = darkPicture;
  c.Folder = QStringLiteral("/out");
  c.Stem = QStringLiteral("MyApp");
  return planOutputs(c);
}

}  // namespace

// The sources the writer reads: the logo in colour and as a silhouette from the 1:1 group's picture
// and selection, the adaptive background's and the dark logo's art only when the plan draws from
// those pictures, the scale and colours of the choices.
TEST(AndroidDrawables, TheSourcesAreTheArtOfThePicturesThePlanDrawsFrom) {
  for (const auto& [background, dark] : {std::pair{false, false}, std::pair{true, true}}) {
    SCOPED_TRACE(testing::Message() << background << dark);
    TOutputPlan plan = androidPlan(background, dark);
    plan.Choices.AdaptiveScale = 67;
    plan.Choices.AdaptiveBackground = 0xFF102030u;
    plan.Choices.AndroidBackground = 0xFF405060u;
    plan.Choices.AndroidBackgroundDark = 0xFF708090u;
    QList<std::tuple<int, TArtLook>> asked;
    const TArtMaker recording = [&asked](const TKeptPicture& picture, const TRectF& zoom, TArtLook look) {
      asked.append({picture.Width(), look});
      return squareArt(picture, zoom, look);
    };
    const TDrawableSourcesMade made = drawableSourcesOf(plan, threePictures(), recording);
    QList<std::tuple<int, TArtLook>> expected = {{8, TArtLook::Colour}, {8, TArtLook::Silhouette}};
    if (background)
      expected.append({9, TArtLook::Colour});
    if (dark)
      expected.append({10, TArtLook::Colour});
    EXPECT_EQ(asked, expected);
    const TDrawableSources& s = made.Sources;
    EXPECT_EQ(s.Logo.Art.Width, 8);
    EXPECT_EQ(s.Logo.Selection, QRectF(2, 2, 4, 4));
    EXPECT_EQ(s.Logo.Art.Shapes.front().Paint.Color, QColor(Qt::red));
    EXPECT_EQ(s.Silhouette.Art.Shapes.front().Paint.Color, QColor(Qt::white));
    EXPECT_EQ(s.BackgroundPicture.has_value(), background);
    EXPECT_EQ(s.DarkLogo.has_value(), dark);
    if (dark)
      EXPECT_EQ(s.DarkLogo->Art.Width, 10);
    EXPECT_EQ(s.AdaptiveScalePercent, 67);
    EXPECT_EQ(s.AdaptiveBackground, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(s.SplashBackground, QColor(0x40, 0x50, 0x60));
    EXPECT_EQ(s.SplashBackgroundDark, QColor(0x70, 0x80, 0x90));
  }
}

// A part that cannot be made fails exactly the drawables that show it, under the group whose picture
// it is, with the maker's reason; the others are made. A plan without drawables asks for nothing.
TEST(AndroidDrawables, APartThatCannotBeMadeFailsTheDrawablesThatShowIt) {
  const struct {
    const char* says;
    bool background, dark;
    int failingSide;
    TArtLook failingLook;
    const char* faults;  // group: drawables, per group
  } rows[] = {
      {"the logo in colour", false, false, 8, TArtLook::Colour,
       "0: AdaptiveForeground Splash SplashDark SplashV31 SplashV31Dark"},
      {"the logo in colour, a dark picture set", false, true, 8, TArtLook::Colour, "0: AdaptiveForeground Splash SplashV31"},
      {"the silhouette", true, true, 8, TArtLook::Silhouette, "0: AdaptiveMonochrome NotificationIcon"},
      {"the adaptive background's picture", true, false, 9, TArtLook::Colour, "15: AdaptiveBackground"},
      {"the dark picture", false, true, 10, TArtLook::Colour, "13: SplashDark SplashV31Dark"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.says);
    const TArtMaker failing = [&row](const TKeptPicture& picture, const TRectF& zoom, TArtLook look) {
      if (picture.Width() == row.failingSide && look == row.failingLook)
        return TArtOutcome{{}, QStringLiteral("too many paths")};
      return squareArt(picture, zoom, look);
    };
    const QList<TDrawableFile> files = makeDrawables(androidPlan(row.background, row.dark), threePictures(), failing);
    ASSERT_EQ(files.size(), 8);
    const QHash<int, QStringList> faults = drawableFaults(files);
    ASSERT_EQ(faults.size(), 1);
    const int group = faults.keys().first();
    QStringList failed;
    for (const TDrawableFile& f : files) {
      EXPECT_EQ(f.Xml.isEmpty(), !f.Error.isEmpty()) << f.Planned.FileName.toStdString();
      if (!f.Error.isEmpty()) {
        EXPECT_EQ(f.Error, "too many paths");
        EXPECT_TRUE(faults[group].contains(QStringLiteral("Drawable %1 (too many paths)").arg(f.Planned.FileName)));
        failed << f.Planned.FileName.mid(5).chopped(4);
      }
    }
    EXPECT_EQ(QStringLiteral("%1: %2").arg(group).arg(failed.join(u' ')).toStdString(), row.faults);
  }
  bool asked = false;
  TOutputPlan none = androidPlan(false, false);
  none.Choices.Android = false;
  EXPECT_TRUE(makeDrawables(planOutputs(none.Choices), threePictures(), [&asked](auto&&...) {
                asked = true;
                return TArtOutcome{};
              }).isEmpty());
  EXPECT_FALSE(asked);
}

// Nothing to make art from is said before the maker is asked, and art without a shape is refused;
// the program's own maker traces the picture (a plain picture is one square of its colour).
TEST(AndroidDrawables, NoPictureNoSelectionOrNoShapeIsAReason) {
  TDrawablePictures pictures = threePictures();
  const TOutputPlan plan = androidPlan(false, false);
  const auto firstError = [&plan](const TDrawablePictures& p, const TArtMaker& art) {
    return makeDrawables(plan, p, art).first().Error.toStdString();
  };
  EXPECT_EQ(firstError(pictures, squareArt), "");
  EXPECT_EQ(firstError(pictures, [](auto&&...) { return TArtOutcome{}; }), "the selection holds no shape");
  EXPECT_EQ(firstError(pictures, pictureArtPart), "");
  pictures.LogoZoom = TRectF{0.5f, 0.5f, 0.5f, 0.75f};
  EXPECT_EQ(firstError(pictures, squareArt), "empty selection");
  pictures.Logo = TKeptPicture();
  EXPECT_EQ(firstError(pictures, squareArt), "no picture");
}
