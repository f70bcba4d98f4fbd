#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// Picture decoding.
//
// - Accepted extensions, case ignored: .bmp .jpg .jpeg .png .gif .tif .tiff .ico .webp .hdp .svg.
//   Any other extension is refused before the file is opened.
// - The content decides the decoder, not the extension (a PNG named .jpg decodes as PNG): PNG,
//   JPEG, GIF, BMP, TIFF, ICO and WebP; any other content fails. There is no HD Photo decoder: an
//   .hdp file is accepted by name and then fails to decode.
// - A vector picture (SVG) is drawn by the decoder registered with setVectorPictureDecoder (imaging
//   draws no vectors itself): a file of none of the kinds above that is named .svg, or whose
//   content is XML markup whatever its name, is handed to it, and the picture is the raster it
//   draws at the picture's own size. Without a registered decoder such a file fails, saying so.
// - A picture of more than MaxPicturePixels pixels (PictureFile.h) is refused before its pixels
//   are read, saying so.
// - Only the first frame of an animated or multi-page file is read.
// - A picture over 8192 pixels wide or high is reduced to fit 8192 x 8192, ratio kept, with the
//   bilinear rule of drawBilinear (Resample.h), not by area averaging. PNG and JPEG are read
//   row by row and reduced while they are read, so their full size never takes memory (PngDecode.h,
//   JpegDecode.h); GIF, BMP, TIFF, WebP and icons that are no PNG go through QImageReader, whose
//   whole picture (at least 4 bytes a pixel, 8 for 16 bits a channel) is counted as work memory,
//   so such a picture larger than the budget is refused with the budget's reason before it is read.
//   A reduced picture tells the size it had in its file (sourceSizeOf, PictureReduce.h).
// - Whatever the files hold, all decodes running at once take at most DecodeWorkMemoryLimit
//   (PictureFile.h) for their work beyond the pictures they return: one budget for the process
//   (TDecodeReservation). PNG ancillary chunks are not read at all, also in an icon file, and
//   pixel data that ends before the picture does (a file cut short, or closed properly after too
//   little data, or run-length data that skips pixels) is refused in every format rather than
//   filled in (PictureCheck.h): a picture never holds memory that was not written. For GIF, BMP,
//   TIFF, ICO and WebP the size limits are checked first, then the data, before Qt's reader reads
//   any pixel.
// - The result is premultiplied ARGB32 (blue, green, red, alpha in memory), for normal files the
//   same pixels QImageReader gives.
// - Failure of any kind raises EBitmapError "Loading bitmap failed (<file name>)." followed by the
//   reason: a name of another type, a file that cannot be opened, is empty or holds no picture of a
//   format that can be read (an HD Photo picture among them), a file that ends before its picture
//   does, data the decoder refuses, no decoder installed for the format, too many pixels, the
//   decode budget, memory running out.
//
// Decoding the same unchanged file again (same absolute path, size, modification time, change
// time and file identity: device and inode on Unix) returns the very same shared QImage without decoding it twice, as long as someone still holds
// it (a run rendering it, an open preview window, a kept picture within its budget). A cached picture that nobody else holds any more is dropped at the next
// decode, so the cache costs no memory of its own beyond that.
QImage decodePicture(const QString& fileName);

// True when the file's name ends in one of the accepted extensions above (case ignored).
bool hasPictureExtension(const QString& fileName);

// The accepted extensions of the formats this build decodes, lower case, in the order a file
// dialog offers them: gif jpg jpeg png bmp tif tiff ico webp svg, without those whose Qt image plugin
// is missing, svg only while a vector decoder is registered, and without .hdp, which no decoder
// reads.
QStringList readablePictureExtensions();

// A vector picture drawn at its own size, or why it cannot be (Image null then: the reason follows
// the load message).
struct TVectorDecoded {
  QImage Image;
  QString Reason;
};
// Draws the bytes of a vector picture file (at most MaxVectorPictureRead of them: a larger file's
// first bytes). Called on any thread, several at once.
using TVectorPictureDecoder = std::function<TVectorDecoded(const QByteArray& bytes)>;
// The bytes of a vector picture file that are read; past them the file is too large for any
// decoder, which sees that it was cut.
constexpr qint64 MaxVectorPictureRead = qint64(16) * 1024 * 1024 + 1;

// Registers the decoder of vector pictures for the whole process (the model's useVectorPictures
// does, at start-up); returns the one it replaces. An empty one takes it away.
TVectorPictureDecoder setVectorPictureDecoder(TVectorPictureDecoder decoder);
// Whether the file is one that decodePicture hands to the vector decoder (by its name and first
// bytes, as decoding tells it).
bool isVectorPicture(const QString& fileName);
// The bytes of such a file (at most MaxVectorPictureRead); empty for any other file.
QByteArray vectorPictureBytes(const QString& fileName);

// Forgets every cached picture (tests and benchmarks use it to time real decoding).
void clearDecodeCache();
// The number of pictures the cache holds.
int decodeCacheSize();

// The largest width or height kept by decoding.
constexpr int MaxPictureSide = 8192;

// "Loading bitmap failed (<file name>).", followed by the reason when there is one.
QString loadingBitmapFailedMessage(const QString& fileName, const QString& reason = {});
