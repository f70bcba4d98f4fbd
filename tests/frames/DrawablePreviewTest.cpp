// The Android drawables in the 1:1 group's preview, drawn from the XML a run writes.
#include "frames/DrawablePreview.h"

#include "catalogue/SizeInfo.h"
#include "support/SquareArt.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// The drawables of a current-set Android run whose logo is the tests' red square (the whole of
// a 64 px picture), at the adaptive icon's default scale (a 66 dp square in the 108 dp canvas),
// on the given splash colours.
QList<TDrawableFile> squareDrawables(TRunChoices& c) {
  InitSizeInfos();
  c.FileSet = TFileSet::Current;
  c.iPhone = c.iPad = false;
  c.Folder = QStringLiteral("/out");
  c.Stem = QStringLiteral("MyApp");
  c.AndroidBackground = 0xFF336699u;
  c.AndroidBackgroundDark = 0xFF102030u;
  TBitmap bitmap(64, 64);
  bitmap.Clear(0xFF808080u);
  TDrawablePictures pictures;
  pictures.Logo = TKeptPicture(bitmap);
  pictures.LogoZoom = {0, 0, 1, 1};
  return makeDrawables(planOutputs(c), pictures, squareArt);
}

struct TProbe {
  QPoint At;
  QRgb Expected;  // 0: transparent
};

}  // namespace

// Each scene is a tile with its caption and files; its pixels show the drawables under the masks
// and on the colours: the masks' corners are transparent, the logo red in the middle, the white
// adaptive background between the logo and the mask's edge, the themed icon's ink on its tint, the
// splash icon cut to its circle on the light and the dark colour, the white status-bar icon on the
// dark bar.
TEST(DrawablePreview, TheScenesShowTheDrawablesUnderTheMasksAndOnTheirColours) {
  TRunChoices choices;
  const QList<TDrawableFile> files = squareDrawables(choices);
  QString message;
  const QList<TPreviewItem> items = drawablePreviewItems(files, choices, message);
  EXPECT_EQ(message, QString());
  const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
  const struct {
    QString Caption, Files;
    QSize Size;
    QList<TProbe> Probes;
  } expected[] = {
      {"Launcher icon, circle", "MyAppAdaptiveForeground.xml, MyAppAdaptiveBackground.xml", {144, 144},
       {{{3, 3}, 0}, {{72, 72}, red}, {{72, 2}, white}, {{140, 140}, 0}}},
      {"Launcher icon, squircle", "MyAppAdaptiveForeground.xml, MyAppAdaptiveBackground.xml", {144, 144},
       {{{1, 1}, 0}, {{72, 72}, red}, {{9, 9}, 0}, {{14, 14}, red}, {{2, 72}, white}}},
      {"Launcher icon, rounded square", "MyAppAdaptiveForeground.xml, MyAppAdaptiveBackground.xml", {144, 144},
       {{{1, 1}, 0}, {{72, 72}, red}, {{2, 72}, white}}},
      {"Themed icon (Android 13)", "MyAppAdaptiveMonochrome.xml", {144, 144},
       {{{3, 3}, 0}, {{72, 72}, ThemedInk.rgb()}, {{72, 2}, ThemedBackground.rgb()}}},
      {"Android 12 splash", "MyAppSplashV31.xml", {240, 240},
       {{{1, 1}, qRgb(0x33, 0x66, 0x99)}, {{120, 120}, red}, {{40, 40}, qRgb(0x33, 0x66, 0x99)}}},
      {"Android 12 splash, dark", "MyAppSplashV31Dark.xml", {240, 240},
       {{{1, 1}, qRgb(0x10, 0x20, 0x30)}, {{120, 120}, red}, {{40, 40}, qRgb(0x10, 0x20, 0x30)}}},
      {"Status bar icon", "MyAppNotificationIcon.xml", {240, 64},
       {{{1, 1}, StatusBarColour.rgb()}, {{32, 32}, white}, {{120, 32}, StatusBarColour.rgb()}}},
  };
  ASSERT_EQ(items.size(), std::size(expected));
  for (qsizetype i = 0; i < items.size(); ++i) {
    const auto& e = expected[i];
    const TPreviewItem& item = items[i];
    SCOPED_TRACE(e.Caption.toStdString());
    EXPECT_EQ(item.Caption, e.Caption);
    EXPECT_EQ(item.FileName, e.Files);
    EXPECT_EQ(item.Image.size(), e.Size);
    EXPECT_EQ(QSize(item.Width, item.Height), e.Size);
    for (const TProbe& probe : e.Probes) {
      const QRgb pixel = item.Image.pixel(probe.At);
      if (probe.Expected == 0)
        EXPECT_EQ(qAlpha(pixel), 0) << probe.At.x() << "," << probe.At.y();
      else
        EXPECT_EQ(pixel, probe.Expected | 0xFF000000u) << probe.At.x() << "," << probe.At.y() << " " << std::hex << pixel;
    }
  }
  // The squircle shows more of the corner than the circle, less than the rounded square.
  const auto opaqueCount = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        n += qAlpha(image.pixel(x, y)) == 255;
    return n;
  };
  EXPECT_LT(opaqueCount(items[0].Image), opaqueCount(items[1].Image));
  EXPECT_LT(opaqueCount(items[1].Image), opaqueCount(items[2].Image));
}

// A scene whose drawable cannot be made is left out, and the first reason is said; the sheet shows
// a scene's caption and files under it.
TEST(DrawablePreview, AMissingDrawableLeavesItsScenesOutAndSaysWhy) {
  TRunChoices choices;
  QList<TDrawableFile> files = squareDrawables(choices);
  for (TDrawableFile& f : files)
    if (f.Planned.Kind == TDrawableKind::AdaptiveMonochrome) {
      f.Xml.clear();
      f.Error = QStringLiteral("no ink");
    }
  QString message;
  const QList<TPreviewItem> items = drawablePreviewItems(files, choices, message);
  EXPECT_EQ(message, QStringLiteral("MyAppAdaptiveMonochrome.xml cannot be shown: no ink"));
  QStringList captions;
  for (const TPreviewItem& item : items)
    captions << item.Caption;
  EXPECT_EQ(captions, QStringList({"Launcher icon, circle", "Launcher icon, squircle", "Launcher icon, rounded square",
                                   "Android 12 splash", "Android 12 splash, dark", "Status bar icon"}));
  TPreviewSheet sheet(items);
  EXPECT_EQ(sheet.SizeLabel(3)->text(), QStringLiteral("Android 12 splash"));
  EXPECT_EQ(sheet.NameLabel(3)->text(), QStringLiteral("MyAppSplashV31.xml"));
  EXPECT_EQ(drawablePreviewItems({}, choices, message).size(), 0);
}
