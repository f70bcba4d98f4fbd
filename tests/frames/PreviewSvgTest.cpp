// The preview of a group whose picture is an SVG shows the files the run writes: each drawn from
// the vector at its own size, with its look.
#include "catalogue/SizeInfo.h"
#include "frames/PreviewWindow.h"
#include "model/GenerateRun.h"
#include "model/OutputPlan.h"
#include "model/RatioGroup.h"
#include "model/VectorPictures.h"
#include "support/TestFiles.h"
#include "vector/SvgRaster.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PreviewSvg, EachTileIsTheVectorDrawnAtItsSize) {
  InitSizeInfos();
  QTemporaryDir dir;
  const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200' viewBox='0 0 30 20'>"
                         "<circle cx='12' cy='10' r='7' fill='#c03060'/><path d='M2 18 L28 15' stroke='#103050' "
                         "stroke-width='0.4'/></svg>";
  const QString path = dir.filePath("logo.svg");
  writeFileBytes(path, svg);
  TRatioGroup group = ratioGroupOf(sizetables::SquareGroup);
  loadGroupPicture(group, path);
  group.SelectRect = group.DefaultSelection();
  TRunChoices choices;
  choices.FileSet = TFileSet::Current;
  choices.AppStoreIcon = true;
  choices.AppStoreBackground = 0xFF20FF20u;
  choices.Smooth = true;
  const QList<TPlannedOutput> outputs = planOutputs(choices).OfGroup(sizetables::SquareGroup);
  QString message;
  const QList<TPreviewItem> tiles = renderPreviewItems(group, outputs, choices, message);
  ASSERT_EQ(message, QString());
  ASSERT_EQ(tiles.size(), outputs.size());
  // The selection: the largest square at the picture's top-left corner, 200 x 200 pixels.
  const QRectF part = svgPartOf(group.Picture, group.ZoomRect());
  ASSERT_LT(part.topLeft().manhattanLength() + (part.bottomRight() - QPointF(200, 200)).manhattanLength(), 1e-3);
  for (qsizetype i = 0; i < outputs.size(); ++i) {
    const TPlannedOutput& o = outputs[i];
    SCOPED_TRACE(o.FileName.toStdString());
    QImage expected = renderSvgPart(svg, part, QSize(o.Width, o.Height)).Image;
    for (int y = 0; y < expected.height(); ++y)
      finishRow(reinterpret_cast<uint32_t*>(expected.scanLine(y)), expected.width(), renderLookOf(o, choices));
    EXPECT_EQ(tiles[i].Image, expected);
    EXPECT_EQ(qAlpha(tiles[i].Image.pixel(o.Width - 1, 0)), o.AppStoreIcon ? 255 : 0);
  }
}
