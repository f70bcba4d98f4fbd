#include "imaging/ImageDecode.h"

#include "platform/Errors.h"
#include "platform/FileIdentity.h"
#include "imaging/JpegDecode.h"
#include "imaging/PictureCheck.h"
#include "imaging/PictureFile.h"
#include "imaging/PictureReduce.h"
#include "imaging/PictureRows.h"
#include "imaging/PngDecode.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QList>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>


namespace {

const QStringList kAcceptedExtensions = {
    QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
    QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("ico"),
    QStringLiteral("webp"), QStringLiteral("hdp"), QStringLiteral("svg")};

// A file as the cache knows it: its absolute path and its stamp (platform/FileIdentity: identity,
// size, modification and change times, so a file replaced by another of the same size and
// modification time, as "cp -p" or "touch -r" leave it, is another file).
struct FileKey {
  QString path;
  TFileState state;
  bool operator==(const FileKey&) const = default;
};

// The key of a regular file (symbolic links followed); nullopt when there is no such file.
std::optional<FileKey> fileKey(const QString& fileName) {
  const QString path = QFileInfo(fileName).absoluteFilePath();
  if (const std::optional<TFileState> state = fileState(path))
    return FileKey{path, *state};
  return std::nullopt;
}

QString extensionOf(const QString& fileName) {
  // The extension of the last path component (after the last "/", "\" or ":").
  int start = 0;
  for (int i = fileName.size() - 1; i >= 0; --i) {
    const QChar c = fileName[i];
    if (c == u'/' || c == u'\\' || c == u':') {
      start = i + 1;
      break;
    }
  }
  const int dot = fileName.lastIndexOf(u'.');
  return dot >= start ? fileName.mid(dot + 1).toLower() : QString();
}

struct CacheEntry {
  FileKey key;
  QImage image;
};

// The bytes read to tell a vector picture (XML after white space) from a file of no known kind.
constexpr qint64 VectorSniffBytes = 512;

// At most this many pictures, all of them held elsewhere too (by a frame, a run, a preview).
constexpr int kCacheEntries = 32;

// The cache, under one lock.
std::mutex g_mutex;
QList<CacheEntry> g_cache;

// The size a picture of the given size is decoded at.
bool needsReduction(QSize size) { return size.width() > MaxPictureSide || size.height() > MaxPictureSide; }

QImage reduceWhole(const QImage& image) {
  TRowReducer reducer(image.size(), fittedSize(image.size(), MaxPictureSide));
  const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
  for (int y = 0; y < image.height(); ++y) {
    if (!reducer.rowNeeded(y)) {
      reducer.addRow(nullptr);
    } else if (premultiplied) {
      reducer.addRow(reinterpret_cast<const uint32_t*>(image.constScanLine(y)));
    } else {
      const QImage row = image.copy(0, y, image.width(), 1).convertToFormat(QImage::Format_ARGB32_Premultiplied);
      reducer.addRow(reinterpret_cast<const uint32_t*>(row.constBits()));
    }
  }
  return reducer.result();
}

// A decoded picture, or a null one with what to say after the load message.
struct Decoded {
  QImage image;
  QString reason;
};

// The bytes of the whole picture Qt's reader makes, as the file's header tells its format: at
// least four bytes a pixel (a picture of fewer is converted to four), eight for 16 bits a channel.
double qtPictureBytes(QSize size, QImage::Format format) {
  const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
  return double(size.width()) * size.height() * std::max(4, bits / 8);
}

// The reason a picture of that size is refused before its pixels are read; empty when it may be
// read (its whole picture, `bytes`, is counted as work memory).
QString sizeRefusal(QSize size, double bytes) {
  if (qint64(size.width()) * size.height() > MaxPicturePixels)
    return tooManyPixelsReason(size.width(), size.height());
  if (bytes > double(DecodeWorkMemoryLimit))
    return overDecodeBudgetReason(bytes);
  return {};
}

// GIF, BMP, TIFF, the icons of ICO files that are no PNG, and WebP: through QImageReader, with the
// picture's size checked first, then that the file holds all its data (Qt's readers fill in what
// a cut file lacks), and its memory taken from the decode budget (the reader holds the whole
// picture, and a converted or reduced copy is made of it).
Decoded decodeWithQt(const QString& fileName, TPictureKind kind, QByteArrayView bytes) {
  static std::once_flag limitSet;  // a process-wide setting; prefetch workers read it too
  std::call_once(limitSet, [] { QImageReader::setAllocationLimit(int(DecodeWorkMemoryLimit / (1024 * 1024))); });
  const char* format = kind == TPictureKind::Gif    ? "gif"
                       : kind == TPictureKind::Bmp  ? "bmp"
                       : kind == TPictureKind::Tiff ? "tiff"
                       : kind == TPictureKind::Ico  ? "ico"
                                                    : "webp";
  QImageReader reader(fileName, format);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (size.isEmpty())
    return {};
  const double work = qtPictureBytes(size, reader.imageFormat());
  if (QString refusal = sizeRefusal(size, work); !refusal.isEmpty())
    return {{}, refusal};
  if (!pictureDataComplete(kind, bytes))
    return {};
  const TDecodeReservation reservation{size_t(work)};
  QImage image = reader.read();
  if (image.isNull())
    return {};
  if (needsReduction(image.size()))
    return {reduceWhole(image), {}};
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  return {image, {}};
}

// What a failed decode says when its decoder gave no reason of its own.
QString formatName(TPictureKind kind) {
  switch (kind) {
    case TPictureKind::Png: return QStringLiteral("PNG");
    case TPictureKind::Jpeg: return QStringLiteral("JPEG");
    case TPictureKind::Gif: return QStringLiteral("GIF");
    case TPictureKind::Bmp: return QStringLiteral("BMP");
    case TPictureKind::Tiff: return QStringLiteral("TIFF");
    case TPictureKind::Ico: return QStringLiteral("ICO");
    case TPictureKind::WebP: return QStringLiteral("WebP");
    default: return QString();
  }
}

QString notOpenedReason(const QFile& file) {
  return QStringLiteral("The file cannot be read: %1.").arg(file.errorString());
}

QString notAPictureReason(QByteArrayView head) {
  if (head.isEmpty())
    return QStringLiteral("The file is empty.");
  if (head.startsWith(QByteArrayView("II\xbc", 3)))
    return QStringLiteral("It is an HD Photo (JPEG XR) picture, a format that cannot be read.");
  return QStringLiteral("The file is not a picture of a format that can be read (PNG, JPEG, GIF, BMP, TIFF, ICO, "
                        "WebP or SVG).");
}

// Whether this build holds a decoder for the kind: the program's own for PNG and JPEG, Qt's
// plugins for the rest.
bool decoderInstalled(TPictureKind kind) {
  if (kind == TPictureKind::Png || kind == TPictureKind::Jpeg)
    return true;
  return QImageReader::supportedImageFormats().contains(formatName(kind).toLower().toLatin1());
}

// Whether the file's bytes end before its first picture does (for an icon that is a PNG, before
// the PNG does).
bool cutShort(QByteArrayView file, TPictureKind kind) {
  if (!pictureDataComplete(kind, file))
    return true;
  if (kind != TPictureKind::Ico)
    return false;
  const TIconEntry icon = firstIconOf(file);
  return icon.png && !pictureDataComplete(TPictureKind::Png, file.sliced(icon.offset));
}

QString failureReason(QFile& file, TPictureKind kind) {
  const qint64 size = file.size();
  const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
  if (bytes && cutShort(QByteArrayView(bytes, size), kind))
    return QStringLiteral("The file ends before the picture does.");
  if (!decoderInstalled(kind))
    return QStringLiteral("%1 pictures cannot be read: no decoder for them is installed.").arg(formatName(kind));
  return QStringLiteral("Its %1 data cannot be decoded.").arg(formatName(kind));
}

// A file whose first bytes name a kind the program reads.
Decoded decodeKind(QFile& file, const QString& fileName, TPictureKind kind) {
  Decoded d;
  if (kind == TPictureKind::Png) {
    d.image = decodePngFile(fileName, MaxPictureSide, &d.reason);
    return d;
  }
  if (kind == TPictureKind::Jpeg) {
    d.image = decodeJpegFile(fileName, MaxPictureSide, &d.reason);
    return d;
  }
  const qint64 size = file.size();
  const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
  if (!bytes)
    return {};
  if (kind == TPictureKind::Ico) {
    // An icon that is a PNG is read by the PNG decoder, which reads none of its other chunks.
    if (const TIconEntry icon = firstIconOf(QByteArrayView(bytes, size)); icon.png) {
      d.image = decodePngFile(fileName, MaxPictureSide, &d.reason, icon.offset);
      return d;
    }
  }
  return decodeWithQt(fileName, kind, QByteArrayView(bytes, size));
}

// The registered decoder of vector pictures, under its own lock (set at start-up, read by every
// decode, prefetch workers' included).
std::mutex g_vectorMutex;
TVectorPictureDecoder g_vectorDecoder;

TVectorPictureDecoder vectorDecoder() {
  std::lock_guard lock(g_vectorMutex);
  return g_vectorDecoder;
}

// Whether a file that no raster decoder reads by its first bytes is a vector picture: named .svg,
// or XML markup (after a byte order mark and white space) whatever its name; an empty file is none.
bool vectorPictureFile(const QString& fileName, QByteArrayView head) {
  if (head.isEmpty() || pictureKindOf(head) != TPictureKind::Unknown)
    return false;
  if (extensionOf(fileName) == u"svg")
    return true;
  if (head.startsWith("\xEF\xBB\xBF"))
    head = head.sliced(3);
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!head.isEmpty() && space(head.front()))
    head = head.sliced(1);
  return head.startsWith('<');
}

// A vector picture drawn by the registered decoder at its own size. Only the first bytes past the
// largest file it could accept are read, so a huge file costs no memory.
Decoded decodeVector(QFile& file) {
  const TVectorPictureDecoder decode = vectorDecoder();
  if (!decode)
    return {{}, QStringLiteral("SVG pictures cannot be read: no decoder for them is installed.")};
  file.seek(0);
  const QByteArray bytes = file.read(MaxVectorPictureRead);
  if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
    return {{}, notOpenedReason(file)};
  TVectorDecoded d = decode(bytes);
  if (d.Image.isNull())
    return {{}, d.Reason.isEmpty() ? QStringLiteral("Its SVG data cannot be drawn.") : d.Reason};
  if (d.Image.format() != QImage::Format_ARGB32_Premultiplied)
    d.Image.convertTo(QImage::Format_ARGB32_Premultiplied);
  return {d.Image, {}};
}

Decoded decodeUncached(const QString& fileName) {
  try {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
      return {{}, notOpenedReason(file)};
    // The content decides the decoder.
    const QByteArray head = file.read(VectorSniffBytes);
    const TPictureKind kind = pictureKindOf(head);
    if (vectorPictureFile(fileName, head))
      return decodeVector(file);
    if (kind == TPictureKind::Unknown)
      return {{}, notAPictureReason(head)};
    Decoded d = decodeKind(file, fileName, kind);
    if (d.image.isNull() && d.reason.isEmpty())
      d.reason = failureReason(file, kind);
    return d;
  } catch (const std::exception&) {  // out of memory
    return {{}, outOfMemoryReason()};
  }
}

// A cached picture of that key, or a null image. Called with the lock held.
QImage findCached(const FileKey& key) {
  // Pictures only the cache still holds are dropped.
  g_cache.removeIf([](const CacheEntry& e) { return e.image.isDetached(); });
  for (int i = 0; i < g_cache.size(); ++i) {
    if (g_cache[i].key == key) {
      g_cache.move(i, 0);
      return g_cache.front().image;
    }
  }
  return {};
}

void addCached(const FileKey& key, const QImage& image) {
  g_cache.prepend({key, image});
  while (g_cache.size() > kCacheEntries)
    g_cache.removeLast();
}

}  // namespace

bool hasPictureExtension(const QString& fileName) { return kAcceptedExtensions.contains(extensionOf(fileName)); }

QStringList readablePictureExtensions() {
  const struct {
    const char* extension;
    TPictureKind kind;
  } formats[] = {{"gif", TPictureKind::Gif}, {"jpg", TPictureKind::Jpeg}, {"jpeg", TPictureKind::Jpeg},
                 {"png", TPictureKind::Png}, {"bmp", TPictureKind::Bmp},   {"tif", TPictureKind::Tiff},
                 {"tiff", TPictureKind::Tiff}, {"ico", TPictureKind::Ico}, {"webp", TPictureKind::WebP}};
  QStringList readable;
  for (const auto& f : formats)
    if (decoderInstalled(f.kind))
      readable << QString::fromLatin1(f.extension);
  if (vectorDecoder())
    readable << QStringLiteral("svg");
  return readable;
}

QString loadingBitmapFailedMessage(const QString& fileName, const QString& reason) {
  const QString message = QStringLiteral("Loading bitmap failed (%1).").arg(fileName);
  return reason.isEmpty() ? message : message + u' ' + reason;
}

namespace {

QImage decodePictureInProgress(const QString& fileName) {
  const std::optional<FileKey> key = fileKey(fileName);
  if (!key)
    throw EBitmapError(loadingBitmapFailedMessage(fileName, QStringLiteral("It is not a file.")));
  if (!hasPictureExtension(fileName))
    throw EBitmapError(loadingBitmapFailedMessage(
        fileName,
        QStringLiteral(
            "Its name does not end in .bmp, .jpg, .jpeg, .png, .gif, .tif, .tiff, .ico, .webp, .hdp or .svg.")));
  {
    std::lock_guard lock(g_mutex);
    if (QImage cached = findCached(*key); !cached.isNull())
      return cached;
  }
  const Decoded decoded = decodeUncached(fileName);
  if (decoded.image.isNull())
    throw EBitmapError(loadingBitmapFailedMessage(fileName, decoded.reason));
  std::lock_guard lock(g_mutex);
  addCached(*key, decoded.image);
  return decoded.image;
}

}  // namespace

QImage decodePicture(const QString& fileName) {
  QImage image = decodePictureInProgress(fileName);
  if (!earlyPicturesAllowed())
    waitForPicture(image);
  return image;
}

void clearDecodeCache() {
  std::lock_guard lock(g_mutex);
  g_cache.clear();
}

int decodeCacheSize() {
  std::lock_guard lock(g_mutex);
  return int(g_cache.size());
}

TVectorPictureDecoder setVectorPictureDecoder(TVectorPictureDecoder decoder) {
  std::lock_guard lock(g_vectorMutex);
  std::swap(g_vectorDecoder, decoder);
  return decoder;
}

bool isVectorPicture(const QString& fileName) {
  QFile file(fileName);
  if (!hasPictureExtension(fileName) || !file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray head = file.read(VectorSniffBytes);
  return vectorPictureFile(fileName, head);
}

QByteArray vectorPictureBytes(const QString& fileName) {
  QFile file(fileName);
  if (!isVectorPicture(fileName) || !file.open(QIODevice::ReadOnly))
    return {};
  return file.read(MaxVectorPictureRead);
}
