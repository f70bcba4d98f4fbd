#include "model/AndroidDrawables.h"

#include "catalogue/SizeInfo.h"
#include "support/SquareArt.h"
#include "vector/TraceFidelity.h"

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

namespace {

// The square art with the trace's figures the case gives.
TArtMaker figuredArt(TArtFigures colour, TArtFigures silhouette) {
  return [=](const TKeptPicture& picture, const TRectF& zoom, TArtLook look) {
    TArtOutcome made = squareArt(picture, zoom, look);
    made.Figures = look == TArtLook::Silhouette ? silhouette : colour;
    return made;
  };
}

TArtFigures colourFigures(double difference) {
  TArtFigures f;
  f.Difference = difference;
  return f;
}

TArtFigures silhouetteFigures(double overlap, bool plainRectangle = false) {
  TArtFigures f;
  f.Overlap = overlap;
  f.PlainRectangle = plainRectangle;
  return f;
}

}  // namespace

// A trace past its limit warns, naming the drawables drawn from it and its figure; a faithful one
// does not. The figure is never shown as its limit: 12.01 reads 12.1, 0.949 reads 0.94.
TEST(AndroidDrawables, ATracePastItsLimitWarnsNamingItsDrawablesAndItsFigure) {
  const QString logo = QStringLiteral(
      "The adaptive icon's foreground and the splash icon (MyAppAdaptiveForeground.xml, MyAppSplash.xml, "
      "MyAppSplashDark.xml, MyAppSplashV31.xml, MyAppSplashV31Dark.xml)");
  const QString silhouette =
      QStringLiteral("The themed icon and the status-bar icon (MyAppAdaptiveMonochrome.xml, MyAppNotificationIcon.xml)");
  const QString rough = QStringLiteral(", so it is rough; an SVG picture is drawn exactly.");
  const struct {
    TArtFigures Colour, Silhouette;
    QStringList Expected;
  } cases[] = {
      {colourFigures(3), silhouetteFigures(0.99), {}},
      {colourFigures(12), silhouetteFigures(0.95), {}},
      {colourFigures(qQNaN()), silhouetteFigures(qQNaN()), {}},
      {colourFigures(14.2), silhouetteFigures(0.99),
       {logo + ": the trace differs from the picture by 14.2 on average (per channel, 0-255)" + rough}},
      {colourFigures(12.01), silhouetteFigures(0.949),
       {logo + ": the trace differs from the picture by 12.1 on average (per channel, 0-255)" + rough,
        silhouette + ": the trace overlaps the picture's silhouette by 0.94 (1 is exact)" + rough}},
      {colourFigures(3), silhouetteFigures(1, true),
       {silhouette + " will be a plain rectangle: use a picture with transparent parts."}},
  };
  const TOutputPlan plan = androidPlan(false, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected.join('\n').toStdString());
    const QList<TDrawableFile> files = makeDrawables(plan, threePictures(), figuredArt(c.Colour, c.Silhouette));
    const QHash<int, QStringList> warnings = drawableWarnings(files);
    EXPECT_EQ(warnings.value(sizetables::SquareGroup), c.Expected);
    EXPECT_EQ(warnings.size(), c.Expected.isEmpty() ? 0 : 1);
    for (const TDrawableFile& f : files)
      EXPECT_FALSE(f.Xml.isEmpty()) << f.Planned.FileName.toStdString();
  }
}

// The adaptive background's and the dark logo's traces warn under their own groups; a drawable
// that cannot be made is not named by a warning.
TEST(AndroidDrawables, TheOtherPicturesTracesWarnUnderTheirGroups) {
  const TOutputPlan plan = androidPlan(true, true);
  const TArtMaker art = [](const TKeptPicture& picture, const TRectF& zoom, TArtLook look) {
    TArtOutcome made = squareArt(picture, zoom, look);
    if (picture.Width() == 8 && look == TArtLook::Silhouette)
      return TArtOutcome{{}, QStringLiteral("no ink"), silhouetteFigures(0.5)};
    made.Figures = colourFigures(picture.Width() == 8 ? 1 : 20);
    return made;
  };
  const QHash<int, QStringList> warnings = drawableWarnings(makeDrawables(plan, threePictures(), art));
  ASSERT_EQ(warnings.size(), 2);
  EXPECT_EQ(warnings.value(AdaptiveBackgroundGroup),
            QStringList{QStringLiteral("The adaptive icon's background (MyAppAdaptiveBackground.xml): the trace differs "
                                       "from the picture by 20.0 on average (per channel, 0-255), so it is rough; an "
                                       "SVG picture is drawn exactly.")});
  ASSERT_EQ(warnings.value(LaunchScreenGroup).size(), 1);
  EXPECT_TRUE(warnings.value(LaunchScreenGroup)[0].startsWith(
      QStringLiteral("The dark splash icon (MyAppSplashDark.xml, MyAppSplashV31Dark.xml): the trace differs")));
}

// The program's own maker measures its traces: a noisy picture is rough, a two-colour logo is not,
// and a plain dark square makes a plain-rectangle silhouette.
TEST(AndroidDrawables, TheTracersFiguresReachTheWarnings) {
  const auto picture = [](auto colourAt) {
    TBitmap bitmap(96, 96);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x)
        bitmap.Image().setPixelColor(x, y, colourAt(x, y));
    return TKeptPicture(bitmap);
  };
  const TKeptPicture noise = picture([](int x, int y) {
    // Unsigned: the products overflow, which a signed int may not do.
    const quint32 u = quint32(x), v = quint32(y);
    const quint32 h = (u * 73856093u) ^ (v * 19349663u) ^ (u * v * 83492791u);
    return QColor::fromRgb(h & 0xFF, (h >> 8) & 0xFF, (h >> 16) & 0xFF);
  });
  const TKeptPicture logo = picture([](int x, int y) {
    const bool disc = (x - 48) * (x - 48) + (y - 48) * (y - 48) < 30 * 30;
    return disc ? QColor(20, 40, 160) : QColor(Qt::white);
  });
  const TKeptPicture square = picture([](int, int) { return QColor(30, 30, 30); });
  const TRectF all{0, 0, 1, 1};
  const TArtOutcome rough = pictureArtPart(noise, all, TArtLook::Colour);
  EXPECT_GT(rough.Figures.Difference, ColourDifferenceLimit);
  const TArtOutcome clean = pictureArtPart(logo, all, TArtLook::Colour);
  EXPECT_LE(clean.Figures.Difference, ColourDifferenceLimit);
  const TArtOutcome cleanInk = pictureArtPart(logo, all, TArtLook::Silhouette);
  EXPECT_GE(cleanInk.Figures.Overlap, SilhouetteOverlapLimit);
  EXPECT_FALSE(cleanInk.Figures.PlainRectangle);
  const TArtOutcome plain = pictureArtPart(square, all, TArtLook::Silhouette);
  EXPECT_TRUE(plain.Figures.PlainRectangle) << plain.Error.toStdString();
}

// Without drawables in the plan (the classic set, or the current one without Android) no trace is
// made and nothing warns.
TEST(AndroidDrawables, APlanWithoutDrawablesTracesNothing) {
  TOutputPlan plan = androidPlan(false, false);
  for (const TFileSet set : {TFileSet::Classic, TFileSet::Current}) {
    TRunChoices c = plan.Choices;
    c.FileSet = set;
    c.Android = false;
    if (set == TFileSet::Classic)
      c.Android = true;
    int calls = 0;
    const TArtMaker counting = [&calls](const TKeptPicture& p, const TRectF& z, TArtLook l) {
      ++calls;
      return squareArt(p, z, l);
    };
    const QList<TDrawableFile> files = makeDrawables(planOutputs(c), threePictures(), counting);
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(calls, 0);
  }
  int calls = 0;
  makeDrawables(plan, threePictures(), [&calls](const TKeptPicture& p, const TRectF& z, TArtLook l) {
    ++calls;
    return squareArt(p, z, l);
  });
  EXPECT_EQ(calls, 2);
}
