// The cost and the figures of tracing one picture, as a drawable of a picture that is not an SVG
// needs it:
//   trace-bench [--runs N] [--only silhouette|colour] [--save PREFIX] (PICTURE | --noise SIDE)
// Decodes PICTURE (or makes an opaque picture of random colours, SIDE x SIDE, the same every time)
// and traces its silhouette and its colours N times each (default 5). Prints the resident memory
// and the peak before tracing (the decoded picture), then for each trace the median time, the
// process's peak resident memory after its runs (getrusage's maxrss: --only keeps one trace's
// peak apart from the other's), the number of paths, the characters of path data (the length of a
// compact SVG-style path text of every shape, close to a drawable's pathData), how many paths are
// longer than Android lint's warning length, the simplification step, and the fidelity figure
// (overlap for the silhouette, mean difference per channel for the colours). --save writes each
// trace drawn back at 512 px on its longer side to PREFIX-silhouette.png and PREFIX-colours.png.
#include "vector/Trace.h"
#include "vector/TraceFidelity.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct TBenchArgs {
  QString Picture;
  int NoiseSide = 0;
  int Runs = 5;
  QString Only;
  QString Save;
};

bool parseArgs(int argc, char** argv, TBenchArgs& args) {
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--runs") && hasValue)
      args.Runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--noise") && hasValue)
      args.NoiseSide = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--only") && hasValue)
      args.Only = QString::fromLocal8Bit(argv[++i]);
    else if (!std::strcmp(argv[i], "--save") && hasValue)
      args.Save = QString::fromLocal8Bit(argv[++i]);
    else if (argv[i][0] != '-')
      args.Picture = QString::fromLocal8Bit(argv[i]);
    else
      return false;
  }
  return !args.Picture.isEmpty() || args.NoiseSide > 0;
}

QImage noisePicture(int side) {
  QImage image(side, side, QImage::Format_ARGB32);
  QRandomGenerator random(4096);
  for (int y = 0; y < side; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < side; ++x)
      row[x] = 0xff000000u | (random.generate() & 0xffffffu);
  }
  return image;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void save(const TVectorArt& art, const QString& prefix, const char* what) {
  if (prefix.isEmpty() || art.IsEmpty())
    return;
  const double scale = 512 / std::max(art.Width, art.Height);
  QImage image(std::max(1, qRound(art.Width * scale)), std::max(1, qRound(art.Height * scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.scale(scale, scale);
  drawArt(painter, art);
  painter.end();
  image.save(prefix + QLatin1String(what));
}

// The resident memory now (Linux's /proc; 0 where there is none), to set the peaks against.
double residentMegabytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> pages = statm.readAll().split(' ');
  return pages.size() > 1 ? pages[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

template <class Trace>
double medianMilliseconds(int runs, Trace trace) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    trace();
    times.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void printSize(const char* what, double ms, const TTraceSize& size, const QString& error) {
  std::printf("%-10s %8.1f ms  peak %6.1f MB  paths %4d  path data %7lld chars  over %d: %d  step %d", what, ms,
              peakMegabytes(), size.Paths, static_cast<long long>(size.PathChars), LintPathChars, size.LongPaths,
              size.Simplified);
  if (!error.isEmpty())
    std::printf("  refused: %s", qPrintable(error));
}

void benchSilhouette(const QImage& picture, int runs, const QString& savePrefix) {
  TSilhouetteTrace trace;
  const double ms = medianMilliseconds(runs, [&] { trace = traceSilhouette(picture); });
  printSize("silhouette", ms, trace.Size, trace.Error);
  std::printf("  overlap %.4f (warned below %.2f)%s\n", trace.Overlap, SilhouetteOverlapLimit,
              trace.PlainRectangle ? "  plain rectangle" : "");
  save(trace.Art, savePrefix, "-silhouette.png");
}

void benchColours(const QImage& picture, int runs, const QString& savePrefix) {
  TColourTrace trace;
  const double ms = medianMilliseconds(runs, [&] { trace = traceColours(picture); });
  printSize("colours", ms, trace.Size, trace.Error);
  std::printf("  difference %.2f (warned above %.0f)  colours %zu\n", trace.Difference, ColourDifferenceLimit,
              trace.Colours.size());
  save(trace.Art, savePrefix, "-colours.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  TBenchArgs args;
  if (!parseArgs(argc, argv, args)) {
    std::fprintf(stderr,
                 "usage: trace-bench [--runs N] [--only silhouette|colour] [--save PREFIX] (PICTURE | --noise SIDE)\n");
    return 2;
  }
  QImageReader::setAllocationLimit(0);
  // Premultiplied, as the program's decoded pictures are.
  const QImage picture = (args.NoiseSide > 0 ? noisePicture(args.NoiseSide) : QImage(args.Picture))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(args.Picture));
    return 2;
  }
  std::printf("%s: %d x %d, %d runs, before tracing: resident %.1f MB, peak %.1f MB\n",
              args.NoiseSide > 0 ? "noise" : qPrintable(args.Picture), picture.width(), picture.height(), args.Runs,
              residentMegabytes(), peakMegabytes());
  if (args.Only.isEmpty() || args.Only == QLatin1String("silhouette"))
    benchSilhouette(picture, args.Runs, args.Save);
  if (args.Only.isEmpty() || args.Only == QLatin1String("colour"))
    benchColours(picture, args.Runs, args.Save);
  return 0;
}
