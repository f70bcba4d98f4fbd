/*
 * Tests loading pictures into TBitmap: each accepted format decodes to premultiplied pixels,
 * content and not extension picks the decoder, and every kind of bad input fails with the load
 * message plus a reason. Pictures wider or taller than 8192 are reduced and remember their file
 * size. decodePicture shares one decoded image per unchanged file and drops entries nobody holds,
 * so tests that count or compare buffers call clearDecodeCache first. The vector decoder is
 * process-wide state set by setVectorPictureDecoder, so the test that replaces it puts the
 * previous one back through a scope guard.
 */
#include "imaging/Bitmap.h"
#include "platform/Errors.h"
#include "imaging/ImageDecode.h"
#include "imaging/PictureReduce.h"
#include "support/Paths.h"
#include "support/TestFiles.h"
#include <QBuffer>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <tuple>

namespace {

// The QFile closes when it goes out of scope at the return, so the bytes are on disk before the
// caller loads the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  // EXPECT rather than ASSERT, so a missing file gives an empty array and the test goes on to
  // report what that causes.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

// The expected message is the load prefix naming the path followed directly by the reason; the
// bitmap must stay empty after the failure.
void expectLoadFails(const QString& path, const QString& reason) {
  TBitmap bitmap;
  try {
    bitmap.LoadFromFile(path);
    // FAIL() returns from this helper; only EBitmapError is caught, so any other exception type
    // escapes to the test.
    FAIL() << "loaded " << path.toStdString();
  } catch (const EBitmapError& e) {
    EXPECT_EQ(e.Message().toStdString(), (QStringLiteral("Loading bitmap failed (%1). ").arg(path) + reason).toStdString());
  }
  EXPECT_TRUE(bitmap.IsEmpty());
}

// Builds one PNG chunk: a big-endian 4-byte length counting only the data, the 4-byte type, the
// data, then a big-endian CRC-32 over type and data; empty data gives 12 bytes.
QByteArray chunk(const char* type, const QByteArray& data) {
  QByteArray out;
  const quint32 n = quint32(data.size());
  out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
  QByteArray body = QByteArray(type, 4) + data;
  out += body;
  const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
  out.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
  return out;
}

}  // namespace

TEST(ImageDecode, EveryCorpusPictureDecodesToPremultipliedPixels) {
  const QStringList dirs = {testDataDir() + "/pngsuite", testDataDir() + "/formats"};
  int decoded = 0;
  for (const QString& d : dirs) {
    for (const QFileInfo& fi : QDir(d).entryInfoList({"*.png", "*.bmp", "*.gif", "*.jpg", "*.ico", "*.tif"}, QDir::Files)) {
      // Cleared for each file so every picture is really decoded rather than served from the
      // cache.
      clearDecodeCache();
      TBitmap bitmap;
      ASSERT_NO_THROW(bitmap.LoadFromFile(fi.filePath())) << fi.fileName().toStdString();
      EXPECT_FALSE(bitmap.IsEmpty()) << fi.fileName().toStdString();
      EXPECT_EQ(bitmap.Image().format(), QImage::Format_ARGB32_Premultiplied);
      ++decoded;
    }
  }
  // Keeps an empty or missing data folder from passing by decoding nothing.
  EXPECT_GT(decoded, 30);
}

TEST(ImageDecode, SamePictureInEveryFormatHasTheSameSize) {
  for (const char* name : {"sample.bmp", "sample.jpg", "sample.png", "sample.tif", "sample.ico"}) {
    TBitmap bitmap;
    bitmap.LoadFromFile(testDataDir() + "/formats/" + name);
    EXPECT_EQ(bitmap.Width(), 23) << name;
    EXPECT_EQ(bitmap.Height(), 42) << name;
  }
}

TEST(ImageDecode, ContentDecidesNotTheExtensionAndCaseIsIgnored) {
  QTemporaryDir dir;
  const QByteArray png = readAll(testDataDir() + "/formats/sample.png");
  // Each name holds PNG bytes: a JPEG name, upper and mixed case, a double suffix whose last part
  // is accepted, and a WebP name; all must decode as the 23-pixel-wide PNG.
  for (const char* name : {"looks-like.jpg", "UPPER.PNG", "photo.Tiff", "x.hdp.gif", "photo.WebP"}) {
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromFile(writeFile(dir, name, png))) << name;
    EXPECT_EQ(bitmap.Width(), 23) << name;
  }
}

// The GIF's six frames are red, green, blue, red, green, blue, all of the same size: only the
// pixels tell the first frame from the others.
TEST(ImageDecode, FirstFrameOfAGif) {
  TBitmap bitmap;
  bitmap.LoadFromFile(testDataDir() + "/formats/rgbrgb.gif");
  ASSERT_EQ(bitmap.Width(), 256);
  ASSERT_EQ(bitmap.Height(), 256);
  // Corners, centre and an off-centre point all red show the pixels come from the first frame, not
  // a later one of the same size.
  for (const QPoint p : {QPoint(0, 0), QPoint(128, 128), QPoint(255, 255), QPoint(200, 40)})
    EXPECT_EQ(bitmap.Image().pixel(p), qRgba(255, 0, 0, 255)) << p.x() << "," << p.y();
}

// The load message names the file and says why.
TEST(ImageDecode, BadInputFailsWithTheLoadMessageAndItsReason) {
  QTemporaryDir dir;
  const QByteArray png = readAll(testDataDir() + "/formats/sample.png");
  const QByteArray jpg = readAll(testDataDir() + "/formats/sample.jpg");
  QByteArray corrupt = png;
  // Flips bits in every seventh byte from offset 40 up to 20 bytes before the end, leaving the
  // file's start and tail intact, so the PNG data itself is what fails.
  for (qsizetype i = 40; i < corrupt.size() - 20; i += 7)
    corrupt[i] = char(corrupt[i] ^ 0x5a);

  const QString cutShort = QStringLiteral("The file ends before the picture does.");
  const QString notAPicture = QStringLiteral(
      "The file is not a picture of a format that can be read (PNG, JPEG, GIF, BMP, TIFF, ICO, WebP or SVG).");
  const QString otherName =
      QStringLiteral("Its name does not end in .bmp, .jpg, .jpeg, .png, .gif, .tif, .tiff, .ico, .webp, .hdp or .svg.");
  const struct {
    const char* name;
    QByteArray bytes;
    QString reason;
  } cases[] = {
      {"empty.png", QByteArray(), QStringLiteral("The file is empty.")},
      {"empty.svg", QByteArray(), QStringLiteral("The file is empty.")},
      {"truncated.png", png.left(png.size() / 2), cutShort},
      {"truncated.jpg", jpg.left(jpg.size() / 3), cutShort},
      {"corrupt.png", corrupt, QStringLiteral("Its PNG data cannot be decoded.")},
      {"text.png", QByteArray("this is not a picture\n"), notAPicture},
      {"settings.bmp", QByteArray("BMP=1\r\n[settings]\r\nbase_filename=C:\\Out\\MyApp.png\r\n"), notAPicture},
      {"cut.hdp", png.left(10), cutShort},  // decoded by its content
      {"photo.hdp", QByteArray("II\xbc\x01\x08\0\0\0", 8) + QByteArray(64, '\0'),
       QStringLiteral("It is an HD Photo (JPEG XR) picture, a format that cannot be read.")},
      {"notes.txt", png, otherName},  // decodable content, but not an accepted extension
      {"noextension", png, otherName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectLoadFails(writeFile(dir, c.name, c.bytes), c.reason);
  }
  // A path that does not exist and a folder both give the same reason.
  expectLoadFails(dir.filePath("missing.png"), QStringLiteral("It is not a file."));
  expectLoadFails(dir.path(), QStringLiteral("It is not a file."));  // a folder
}

TEST(ImageDecode, AFailedLoadKeepsThePreviousPicture) {
  QTemporaryDir dir;
  TBitmap bitmap;
  bitmap.LoadFromFile(testDataDir() + "/formats/sample.png");
  // The failed load must leave the earlier 23-pixel-wide picture in place.
  EXPECT_THROW(bitmap.LoadFromFile(writeFile(dir, "bad.png", "nope")), EBitmapError);
  EXPECT_EQ(bitmap.Width(), 23);
}

// Every decoder reduces a picture over 8192 pixels with the ratio kept, and the reduced picture
// tells the size it had in its file; one within 8192 is its own size.
TEST(ImageDecode, PicturesOver8192AreReducedWithTheRatioKeptAndTellTheirSizeInTheFile) {
  QTemporaryDir dir;
  QImage wide(9000, 60, QImage::Format_ARGB32);
  wide.fill(qRgba(10, 200, 30, 255));
  const struct Row {
    const char* name;  // PNG and JPEG by the program's own decoders, BMP through Qt's reader
    QSize picture, decoded;
  } rows[] = {
      {"wide.png", {9000, 60}, {8192, 55}},  // 60 * 8192 / 9000 = 54.6
      {"wide.jpg", {9000, 60}, {8192, 55}},
      {"wide.bmp", {9000, 60}, {8192, 55}},
      {"within.png", {8192, 60}, {8192, 60}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QString path = dir.filePath(r.name);
    // Each file is cut from the same 9000 x 60 picture to the row's size before saving.
    ASSERT_TRUE(wide.copy(QRect(QPoint(0, 0), r.picture)).save(path));
    TBitmap bitmap;
    bitmap.LoadFromFile(path);
    EXPECT_EQ(bitmap.Image().size(), r.decoded);
    EXPECT_EQ(sourceSizeOf(bitmap.Image()), r.picture);
    // JPEG is lossy, so its pixel colour is not compared exactly.
    if (!QString(r.name).endsWith(".jpg"))
      EXPECT_EQ(bitmap.Image().pixel(4000, 20), qRgba(10, 200, 30, 255));
  }
}

TEST(ImageDecode, TheSameUnchangedFileIsDecodedOnceAndShared) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pic.png");
  QImage img(40, 30, QImage::Format_ARGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(path));
  clearDecodeCache();
  const QImage a = decodePicture(path);
  const QImage b = decodePicture(path);
  // A changed length or time makes the cache decode again; the 41-pixel width proves the new file
  // was read.
  EXPECT_EQ(a.constBits(), b.constBits());  // one shared buffer

  // A changed file is decoded again.
  QImage other(41, 30, QImage::Format_ARGB32);
  other.fill(Qt::blue);
  ASSERT_TRUE(other.save(path));
  const QImage c = decodePicture(path);
  EXPECT_EQ(c.width(), 41);

  // Also one written again in place with the same length and its times put back ("touch -r").
  const QString bmp = dir.filePath("pic.bmp");
  ASSERT_TRUE(img.save(bmp, "BMP"));
  const QImage red = decodePicture(bmp);
  QByteArray blue;
  QBuffer buffer(&blue);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  other = img.copy();
  other.fill(Qt::blue);
  ASSERT_TRUE(other.save(&buffer, "BMP"));
  // A BMP of the same size and format has the same length, and the times are restored, so only the
  // content tells the cache the file changed; both a new buffer and a new colour are expected.
  rewriteKeepingTimes(bmp, blue);
  EXPECT_NE(decodePicture(bmp).constBits(), red.constBits());
  EXPECT_NE(decodePicture(bmp).pixel(0, 0), red.pixel(0, 0));
}

TEST(ImageDecode, TheCacheKeepsOnlyPicturesSomeoneHolds) {
  QTemporaryDir dir;
  clearDecodeCache();
  QStringList paths;
  for (int i = 0; i < 3; ++i) {
    QImage img(10 + i, 10, QImage::Format_ARGB32);
    img.fill(Qt::green);
    paths << dir.filePath(QStringLiteral("p%1.png").arg(i));
    ASSERT_TRUE(img.save(paths.back()));
  }
  // Holding this result keeps its cache entry alive; the next two results are dropped at once.
  QImage held = decodePicture(paths[0]);
  decodePicture(paths[1]);  // dropped by the caller at once
  decodePicture(paths[2]);  // the dropped one goes
  EXPECT_EQ(decodeCacheSize(), 2);
  // The same buffer comes back, so the held picture's entry survived.
  EXPECT_EQ(decodePicture(paths[0]).constBits(), held.constBits());
}

// A vector picture goes to the registered decoder: a file named .svg, or XML markup under another
// accepted name; its raster is the picture, its reason follows the load message. Without a decoder
// such a file fails, saying so, and SVG is not among the readable extensions.
TEST(ImageDecode, VectorPicturesGoToTheRegisteredDecoder) {
  QTemporaryDir dir;
  QList<QByteArray> seen;
  // Records every byte array it is given, refuses any containing "refuse" with a reason, and
  // otherwise returns a 7 x 5 opaque image in plain ARGB32, so the premultiplied check below shows
  // the loader converts it.
  const TVectorPictureDecoder fake = [&seen](const QByteArray& bytes) -> TVectorDecoded {
    seen << bytes;
    if (bytes.contains("refuse"))
      return {{}, QStringLiteral("The picture is refused.")};
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    return {image, {}};
  };
  const TVectorPictureDecoder previous = setVectorPictureDecoder(fake);
  // Puts the previous decoder back even when an ASSERT leaves the test early, so the replacement
  // cannot reach other tests.
  const auto restore = qScopeGuard([&previous] { setVectorPictureDecoder(previous); });
  const QByteArray svg = "\xEF\xBB\xBF \n<svg xmlns='http://www.w3.org/2000/svg'/>";
  const QByteArray png = readAll(testDataDir() + "/formats/sample.png");
  // SVG markup under a .PNG name is vector by content, non-XML bytes named .svg are vector by
  // name, and PNG bytes named .svg decode as PNG.
  for (const auto& [name, bytes, vector] : {std::tuple{"logo.svg", svg, true}, std::tuple{"logo.PNG", svg, true},
                                            std::tuple{"binary.svg", QByteArray("\x01\x02garbage"), true},
                                            std::tuple{"raster.svg", png, false}}) {
    SCOPED_TRACE(name);
    const QString path = writeFile(dir, name, bytes);
    EXPECT_EQ(isVectorPicture(path), vector);
    // The bytes handed to the decoder are the file's own, and empty for a raster file.
    EXPECT_EQ(vectorPictureBytes(path), vector ? bytes : QByteArray());
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromFile(path));
    EXPECT_EQ(bitmap.Width(), vector ? 7 : 23) << "a PNG named .svg is a PNG";
    if (vector) {
      // takeLast also checks the decoder was called with exactly this file's bytes.
      EXPECT_EQ(seen.takeLast(), bytes);
      EXPECT_EQ(bitmap.Image().format(), QImage::Format_ARGB32_Premultiplied);
    }
  }
  EXPECT_TRUE(readablePictureExtensions().contains(QStringLiteral("svg")));
  expectLoadFails(writeFile(dir, "refused.svg", "<svg>refuse</svg>"), QStringLiteral("The picture is refused."));

  // An empty decoder removes SVG from the readable extensions and makes SVG files fail with their
  // own reason.
  setVectorPictureDecoder({});
  EXPECT_FALSE(readablePictureExtensions().contains(QStringLiteral("svg")));
  expectLoadFails(writeFile(dir, "alone.svg", "<svg/>"),
                  QStringLiteral("SVG pictures cannot be read: no decoder for them is installed."));
}
