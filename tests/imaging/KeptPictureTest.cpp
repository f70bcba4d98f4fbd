#include "imaging/KeptPicture.h"

#include "imaging/ImageDecode.h"
#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "support/HangGuard.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A picture of that size, opaque but for one pixel of alpha 254 at (x, y), filled with a colour
// of its own; saved as PNG.
QString savePicture(const QTemporaryDir& dir, const QString& name, QSize size, QPoint translucent, QRgb colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  image.setPixel(translucent, qRgba(qRed(colour), qGreen(colour), qBlue(colour), 254));
  const QString path = dir.filePath(name);
  EXPECT_TRUE(image.save(path));
  return path;
}

}  // namespace

// What a picture keeps: its own size, a copy fitted into the bound (the picture itself when it fits,
// none for an empty bound) and the opacity of every one of its pixels, which the copy could not
// tell: a region of a single pixel of the picture is answered exactly.
TEST(KeptPicture, KeepsItsSizeACopyFittedIntoTheBoundAndItsOpacity) {
  QTemporaryDir dir;
  setKeptWholeBudget(0);  // the copies alone
  struct Case {
    const char* what;
    QSize picture, bound, copy;
  };
  const Case cases[] = {
      {"wide, reduced to the bound's width", {3000, 1000}, {1056, 488}, {1056, 352}},
      {"tall, reduced to the bound's height", {500, 2000}, {1056, 488}, {122, 488}},
      {"fitting: its own copy", {300, 200}, {1056, 488}, {300, 200}},
      {"no bound: no copy", {300, 200}, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QPoint spot(c.picture.width() * 3 / 4, c.picture.height() / 3);
    const QString path = savePicture(dir, QStringLiteral("%1.png").arg(&c - cases), c.picture, spot, qRgb(40, 90, 200));
    const TKeptPicture kept = TKeptPicture::Load(path, c.bound);
    EXPECT_EQ(QSize(kept.Width(), kept.Height()), c.picture);
    EXPECT_EQ(QSize(kept.Preview().Width(), kept.Preview().Height()), c.copy);
    EXPECT_EQ(kept.FileName(), path);
    const double w = c.picture.width(), h = c.picture.height();
    const auto pixel = [&](QPoint p) {  // a region inside that pixel alone
      return TRectF{float((p.x() + 0.25) / w), float((p.y() + 0.25) / h), float((p.x() + 0.75) / w),
                    float((p.y() + 0.75) / h)};
    };
    EXPECT_TRUE(kept.AnyTranslucentIn(pixel(spot)));
    EXPECT_FALSE(kept.AnyTranslucentIn(pixel(spot + QPoint(1, 0))));
    EXPECT_FALSE(kept.AnyTranslucentIn(pixel(spot + QPoint(0, -1))));
    const QImage whole = kept.Whole().Image();
    EXPECT_EQ(whole.size(), c.picture);
    EXPECT_EQ(qAlpha(whole.pixel(spot)), 254);
  }
  setKeptWholeBudget(KeptWholeBudget);
}

// Whole pictures are kept beside their copies only within the budget, whatever the number of
// pictures: the others are let go once their copies are made and decoded again, the same pixels,
// each time they are asked for. A held picture comes back as the very same image.
TEST(KeptPicture, WholePicturesKeptBesideTheCopiesStayWithinTheBudget) {
  QTemporaryDir dir;
  const qint64 pictureBytes = 200 * 100 * 4;
  const qint64 previous = setKeptWholeBudget(3 * pictureBytes);
  const auto held = [](const TKeptPicture& k) {
    const qint64 first = k.Whole().Image().cacheKey();  // let go before the next is asked for
    return k.Whole().Image().cacheKey() == first;
  };
  std::vector<TKeptPicture> kept;
  for (int i = 0; i < 6; ++i)
    kept.push_back(TKeptPicture::Load(
        savePicture(dir, QStringLiteral("p%1.png").arg(i), {200, 100}, {0, 0}, qRgb(i * 40, 7, 9)), {20, 10}));
  EXPECT_EQ(std::count_if(kept.begin(), kept.end(), held), 3);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(kept[size_t(i)].Whole().Image().pixel(100, 50), qRgb(i * 40, 7, 9)) << i;
  // Pictures let go give their part of the budget back.
  kept.erase(kept.begin(), kept.begin() + 3);
  kept.push_back(TKeptPicture::Load(savePicture(dir, "q.png", {200, 100}, {0, 0}, qRgb(1, 1, 1)), {20, 10}));
  EXPECT_TRUE(held(kept.back()));
  setKeptWholeBudget(previous);
}

// The same unchanged file loaded again for the same bound while it is kept is the same kept
// picture, decoded once; a file changed since is loaded anew.
TEST(KeptPicture, TheSameUnchangedFileIsKeptOnce) {
  QTemporaryDir dir;
  const QString path = savePicture(dir, "a.png", {300, 200}, {1, 1}, qRgb(1, 2, 3));
  const TKeptPicture first = TKeptPicture::Load(path, {30, 20});
  EXPECT_TRUE(TKeptPicture::Load(path, {30, 20}) == first);
  EXPECT_FALSE(TKeptPicture::Load(path, {60, 40}) == first) << "another bound";
  savePicture(dir, "a.png", {300, 201}, {1, 1}, qRgb(1, 2, 3));
  const TKeptPicture changed = TKeptPicture::Load(path, {30, 20});
  EXPECT_FALSE(changed == first);
  EXPECT_EQ(changed.Height(), 201);
  EXPECT_FALSE(first.FileUnchanged());
  EXPECT_TRUE(changed.FileUnchanged());
}

// A prefetch whose worker threads cannot be started, or whose worker fails on every picture (memory
// running out, say), loses nothing: each picture is then loaded by the thread that asks for it,
// with its file's pixels, and a file that cannot be decoded still gives its error there.
TEST(KeptPicture, APrefetchWhoseThreadsFailLeavesTheLoadingToTheCaller) {
  QTemporaryDir dir;
  const QRgb colours[] = {qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200)};
  QStringList names;
  for (const QRgb colour : colours)
    names << savePicture(dir, QStringLiteral("p%1.png").arg(names.size()), {300, 200}, {0, 0}, colour);
  const QString bad = dir.filePath("bad.png");
  QFile badFile(bad);
  ASSERT_TRUE(badFile.open(QIODevice::WriteOnly) && badFile.write("not a picture") > 0);
  badFile.close();
  const QSize bound(30, 20);
  struct Row {
    const char* what;
    WorkerEvent fails;
    std::function<void()> failure;
  };
  const Row rows[] = {
      {"no thread: out of memory", WorkerEvent::ThreadStart, [] { throw std::bad_alloc(); }},
      {"no thread: the system's limit", WorkerEvent::ThreadStart,
       [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }},
      {"the worker fails on every picture", WorkerEvent::Task, [] { throw std::bad_alloc(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const THangGuard guard(row.what);
    std::mutex m;
    int starts = 0, loadsHere = 0, loadsElsewhere = 0;
    const std::thread::id here = std::this_thread::get_id();
    setWorkerTestHook([&](WorkerEvent e) {
      {
        std::lock_guard lock(m);
        if (e == WorkerEvent::ThreadStart)
          ++starts;
        else
          ++(std::this_thread::get_id() == here ? loadsHere : loadsElsewhere);
      }
      if (e == row.fails)
        row.failure();
    });
    {
      TKeptPrefetch prefetch(names + QStringList{bad}, bound);
      EXPECT_EQ(prefetch.FileCount(), 4);
      for (int i = 0; i < 3; ++i) {
        const TKeptPicture kept = TKeptPicture::Load(names[i], bound);
        EXPECT_EQ(QSize(kept.Width(), kept.Height()), QSize(300, 200)) << i;
        EXPECT_EQ(kept.Preview().Image().pixel(15, 10), colours[i]) << i;
      }
      EXPECT_THROW(TKeptPicture::Load(bad, bound), EBitmapError);
    }
    setWorkerTestHook({});
    if (row.fails == WorkerEvent::ThreadStart) {
      EXPECT_EQ(starts, 1) << "no further thread tried";
      EXPECT_EQ(loadsElsewhere, 0);
      EXPECT_EQ(loadsHere, 4) << "each picture loaded once, on the thread that asks";
    } else {
      EXPECT_GT(loadsElsewhere, 0) << "the worker tried";
      EXPECT_EQ(loadsHere, 0) << "the caller waits for the worker, then loads what it could not";
    }
  }
}

// A picture written again in place with the same length and its times put back ("touch -r"), not
// kept whole: the file is no longer the one loaded, the whole picture is refused rather than taken
// from the new file, and loading it again shows the new picture.
TEST(KeptPicture, APictureRewrittenWithItsTimesPutBackIsChanged) {
  QTemporaryDir dir;
  const qint64 previous = setKeptWholeBudget(0);
  const auto bmpOf = [](QRgb colour) {
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "BMP"));
    return bytes;
  };
  const QString path = dir.filePath("picture.bmp");
  writeFileBytes(path, bmpOf(qRgb(200, 0, 0)));
  const TKeptPicture loaded = TKeptPicture::Load(path, {30, 20});
  ASSERT_TRUE(loaded.FileUnchanged());
  rewriteKeepingTimes(path, bmpOf(qRgb(0, 0, 200)));
  EXPECT_FALSE(loaded.FileUnchanged());
  EXPECT_THROW(loaded.Whole(), EPictureChanged);
  const TKeptPicture again = TKeptPicture::Load(path, {30, 20});
  EXPECT_FALSE(again == loaded);
  EXPECT_EQ(again.Whole().Image().pixel(150, 100), qRgb(0, 0, 200));
  setKeptWholeBudget(previous);
}
