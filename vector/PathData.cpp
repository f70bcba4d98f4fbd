/*
 * Turns painter paths into Android pathData text and reads such text back. Writing maps the path
 * by the transform and rounds each point to a grid of 10^-decimals units (gridSubpaths).
 * TPathDataText then writes each subpath as a move, its segments and an optional "z", choosing per
 * command the shorter of the absolute and relative forms, H or V for axis-parallel lines, and
 * leaving out a letter that repeats. Reading runs TPathScanner, which checks the number syntax and
 * group counts, then TPathBuilder, which draws M, L, H, V, C and Z and refuses the other commands.
 * pathDataProblem runs only the scanner.
 */
#include "vector/PathData.h"

#include <QByteArray>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// --- Writing -------------------------------------------------------------------------------------

const double CoordinateLimit = 1e9;
// A coordinate below CoordinateLimit (1e9) times 10^6 stays below 1e15, well inside qint64, so
// llround in toGrid cannot overflow.
const int MaxDecimals = 6;

// A point on the grid of the written decimals: coordinates in units of 10^-decimals.
struct TGridPoint {
  qint64 X = 0;
  qint64 Y = 0;
  // Grid equality is exact, so after rounding Write can test whether a segment draws nothing or
  // whether a subpath returns to its start.
  bool operator==(const TGridPoint& other) const { return X == other.X && Y == other.Y; }
};

// One drawing segment of a subpath on the grid: a line (to P) or a cubic curve (C1, C2, P).
struct TGridSegment {
  // A line uses only P; C1 and C2 are set only for a curve.
  bool Curve = false;
  TGridPoint C1, C2, P;
};

// Start is the move's point. The subpath counts as closed when its last kept segment ends on Start
// on the grid, which Write checks.
struct TGridSubpath {
  TGridPoint Start;
  std::vector<TGridSegment> Segments;
};

qint64 powerOfTen(int decimals) {
  qint64 scale = 1;
  for (int i = 0; i < decimals; ++i)
    scale *= 10;
  return scale;
}

// The number text of a grid coordinate: no exponent, no "-0", a digit before the point, no
// trailing zeros after it.
QString unitsText(qint64 units, int decimals) {
  // Example: units -1500 with 3 decimals gives magnitude 1500 and "-1", then fraction 500, "500",
  // trimmed to "5", so "-1.5". Units 5 gives "0" and fraction "005", so "0.005".
  if (units == 0)
    return QStringLiteral("0");
  const qint64 scale = powerOfTen(decimals);
  const qint64 magnitude = units < 0 ? -units : units;
  QString text = units < 0 ? QStringLiteral("-") : QString();
  text += QString::number(magnitude / scale);
  if (const qint64 fraction = magnitude % scale) {
    // QString::number drops the fraction's leading zeros; rightJustified puts them back so the
    // digits stay in their places.
    QString digits = QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0')))
      digits.chop(1);
    text += QLatin1Char('.') + digits;
  }
  return text;
}

bool toGrid(const QPointF& point, double scale, TGridPoint& grid) {
  // A non-finite or too large coordinate makes the whole path unwritable: pathDataOf then returns
  // an empty string.
  if (!std::isfinite(point.x()) || !std::isfinite(point.y()) ||
      std::abs(point.x()) >= CoordinateLimit || std::abs(point.y()) >= CoordinateLimit)
    return false;
  grid = {std::llround(point.x() * scale), std::llround(point.y() * scale)};
  return true;
}

// The mapped path's subpaths on the grid; false when a coordinate is out of range.
bool gridSubpaths(const QPainterPath& path, int decimals, std::vector<TGridSubpath>& subpaths) {
  const double scale = double(powerOfTen(decimals));
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element element = path.elementAt(i);
    TGridPoint p;
    if (!toGrid(element, scale, p))
      return false;
    // An element that comes before any move starts a subpath at itself. The line it then adds ends
    // on that start, so Write drops it.
    if (element.isMoveTo() || subpaths.empty()) {
      subpaths.push_back({p, {}});
      if (element.isMoveTo())
        continue;
    }
    TGridSegment segment;
    // A CurveTo needs its two data elements after it. With fewer left, the element is taken as a
    // line end.
    if (element.isCurveTo() && i + 2 < path.elementCount()) {
      segment.Curve = true;
      segment.C1 = p;
      if (!toGrid(path.elementAt(i + 1), scale, segment.C2) || !toGrid(path.elementAt(i + 2), scale, segment.P))
        return false;
      i += 2;
    } else {
      segment.P = p;
    }
    subpaths.back().Segments.push_back(segment);
  }
  return true;
}

// Text of pathData built command by command, each in its shorter form.
class TPathDataText {
public:
  // FLastLetter starts as a null QChar, so the first command always carries its letter.
  explicit TPathDataText(int decimals) : FDecimals(decimals) {}

  void Write(const TGridSubpath& subpath);
  const QString& Text() const { return FText; }

private:
  QString Numbers(const std::vector<qint64>& units) const;
  QString Candidate(QChar letter, const std::vector<qint64>& units) const;
  void Emit(QChar absolute, const std::vector<qint64>& absoluteUnits, QChar relative,
            const std::vector<qint64>& relativeUnits);
  void Segment(const TGridSegment& segment);

  int FDecimals;
  QString FText;
  QChar FLastLetter;
  TGridPoint FCurrent;
};

QString TPathDataText::Numbers(const std::vector<qint64>& units) const {
  QString text;
  for (qint64 value : units) {
    const QString number = unitsText(value, FDecimals);
    // A minus sign already parts two numbers, so a space is added only before an unsigned one.
    // Example: {1500, -250} at 3 decimals gives "1.5-0.25".
    if (!text.isEmpty() && !number.startsWith(QLatin1Char('-')))
      text += QLatin1Char(' ');
    text += number;
  }
  return text;
}

// The command as it would be appended: a repeated letter is left out, and its first number is then
// parted from the previous one by a space unless it begins with "-".
QString TPathDataText::Candidate(QChar letter, const std::vector<qint64>& units) const {
  const QString numbers = Numbers(units);
  // Move letters are never left out: a later number group after M is read as a line (see
  // TPathBuilder::AddGroup), so a repeated move must keep its letter.
  if (letter != FLastLetter || letter == QLatin1Char('M') || letter == QLatin1Char('m'))
    return letter + numbers;
  return numbers.startsWith(QLatin1Char('-')) ? numbers : QLatin1Char(' ') + numbers;
}

void TPathDataText::Emit(QChar absolute, const std::vector<qint64>& absoluteUnits, QChar relative,
                         const std::vector<qint64>& relativeUnits) {
  const QString a = Candidate(absolute, absoluteUnits);
  const QString r = Candidate(relative, relativeUnits);
  // Ties and the first command go to the absolute form. Example at 0 decimals: from (10,10) to
  // (12,15), "L12 15" (6 characters) loses to "l2 5" (4).
  const bool useRelative = !FText.isEmpty() && r.size() < a.size();
  FText += useRelative ? r : a;
  // Recording the letter written lets the next Candidate leave it out when it repeats.
  FLastLetter = useRelative ? relative : absolute;
}

void TPathDataText::Segment(const TGridSegment& s) {
  const TGridPoint c = FCurrent;
  if (s.Curve) {
    Emit(QLatin1Char('C'), {s.C1.X, s.C1.Y, s.C2.X, s.C2.Y, s.P.X, s.P.Y}, QLatin1Char('c'),
         {s.C1.X - c.X, s.C1.Y - c.Y, s.C2.X - c.X, s.C2.Y - c.Y, s.P.X - c.X, s.P.Y - c.Y});
  } else if (s.P.Y == c.Y) {
    Emit(QLatin1Char('H'), {s.P.X}, QLatin1Char('h'), {s.P.X - c.X});
  } else if (s.P.X == c.X) {
    Emit(QLatin1Char('V'), {s.P.Y}, QLatin1Char('v'), {s.P.Y - c.Y});
  } else {
    Emit(QLatin1Char('L'), {s.P.X, s.P.Y}, QLatin1Char('l'), {s.P.X - c.X, s.P.Y - c.Y});
  }
  // The relative numbers of the next command are measured from this point.
  FCurrent = s.P;
}

bool drawsNothing(const TGridSegment& segment, const TGridPoint& from) {
  // A curve with a control point off its end point can still bulge, so only a curve whose controls
  // both coincide with the end is dropped.
  return segment.P == from && (!segment.Curve || (segment.C1 == from && segment.C2 == from));
}

void TPathDataText::Write(const TGridSubpath& subpath) {
  std::vector<TGridSegment> segments;
  // `at` advances only over kept segments, so each test uses the point where the previous kept
  // segment really ends.
  TGridPoint at = subpath.Start;
  for (const TGridSegment& segment : subpath.Segments)
    if (!drawsNothing(segment, at)) {
      segments.push_back(segment);
      at = segment.P;
    }
  // A subpath that draws nothing writes not even its move.
  if (segments.empty())
    return;
  const TGridPoint s = subpath.Start;
  Emit(QLatin1Char('M'), {s.X, s.Y}, QLatin1Char('m'), {s.X - FCurrent.X, s.Y - FCurrent.Y});
  FCurrent = s;
  // When the last kept segment is a line back to the start, the "z" draws it. A closing curve is
  // kept and followed by "z".
  const bool closes = segments.back().P == s;
  if (closes && !segments.back().Curve)
    segments.pop_back();  // the closing line is the "z"
  for (const TGridSegment& segment : segments)
    Segment(segment);
  if (closes) {
    FText += QLatin1Char('z');
    FLastLetter = QLatin1Char('z');
    // After "z" the current point is the subpath's start, as TPathBuilder::Add sets it for Z, so
    // later relative commands agree on both sides.
    FCurrent = s;
  }
}

}  // namespace

int pathDataDecimals(double pixelsPerUnit) {
  int decimals = 0;
  double step = 1;
  // Stops at the fewest decimals for which half a grid step, the largest rounding error, is at
  // most 0.02 pixel. At 4 pixels per unit: step 1 gives 2, step 0.1 gives 0.2, step 0.01 gives
  // 0.02, which is not above 0.02, so 2 decimals.
  while (decimals < MaxDecimals && 0.5 * step * pixelsPerUnit > 0.02) {
    step /= 10;
    ++decimals;
  }
  return decimals;
}

QString pathNumberText(double value, int decimals) {
  decimals = qBound(0, decimals, MaxDecimals);
  // A finite but huge value is written whole with no decimals; NaN and infinities become "0".
  if (!std::isfinite(value) || std::abs(value) >= CoordinateLimit)
    return std::isfinite(value) ? QString::number(value, 'f', 0) : QStringLiteral("0");
  return unitsText(std::llround(value * double(powerOfTen(decimals))), decimals);
}

QString pathDataOf(const QPainterPath& path, const QTransform& transform, int decimals) {
  decimals = qBound(0, decimals, MaxDecimals);
  std::vector<TGridSubpath> subpaths;
  // An out-of-range coordinate anywhere gives an empty string, as does a path that draws nothing.
  if (!gridSubpaths(transform.map(path), decimals, subpaths))
    return QString();
  TPathDataText text(decimals);
  for (const TGridSubpath& subpath : subpaths)
    text.Write(subpath);
  return text.Text();
}

namespace {

// --- Reading -------------------------------------------------------------------------------------

struct TPathCommand {
  QChar Letter;
  // The 1-based index of the command's letter, used in the builder's messages.
  int Position = 0;  // counted from 1
  std::vector<double> Numbers;
};

bool isCommandLetter(QChar c) {
  // S, Q, T and A are scanned and checked here although TPathBuilder refuses them, so their syntax
  // errors and their refusal each get a precise message.
  return QStringView(u"MmLlHhVvCcSsQqTtAaZz").contains(c);
}

bool isPathSpace(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

int groupSizeOf(QChar letter) {
  switch (letter.toUpper().toLatin1()) {
  case 'Z': return 0;
  case 'H': case 'V': return 1;
  case 'M': case 'L': case 'T': return 2;
  case 'S': case 'Q': return 4;
  case 'C': return 6;
  // Only A reaches the default, because callers pass only letters that isCommandLetter accepts.
  default: return 7;  // A
  }
}

// Splits path data into commands and their numbers, stopping at the first broken rule.
class TPathScanner {
public:
  explicit TPathScanner(const QString& text) : FText(text) {}

  bool Scan();
  const QString& Problem() const { return FProblem; }
  const std::vector<TPathCommand>& Commands() const { return FCommands; }

private:
  bool AtEnd() const { return FPos >= FText.size(); }
  QChar Current() const { return AtEnd() ? QChar() : FText.at(FPos); }
  bool Fail(const QString& what, int position);
  void SkipSpaces();
  bool ReadNumber(double& value);
  bool ReadNumbers(TPathCommand& command);
  bool CheckGroups(const TPathCommand& command);

  // A reference: the scanner must not outlive the text it scans, as its two callers ensure by
  // keeping it on their stack.
  const QString& FText;
  int FPos = 0;
  QString FProblem;
  std::vector<TPathCommand> FCommands;
};

bool TPathScanner::Fail(const QString& what, int position) {
  // Positions are 0-based inside the scanner and shown 1-based in the message.
  FProblem = QStringLiteral("%1 at character %2").arg(what).arg(position + 1);
  return false;
}

void TPathScanner::SkipSpaces() {
  while (!AtEnd() && isPathSpace(Current()))
    ++FPos;
}

bool TPathScanner::ReadNumber(double& value) {
  // Accepts only an optional "-", ASCII digits, and optionally a point followed by digits. "+1",
  // "-.5", "1." and "1e3" all fail. "1.5.5" reads 1.5, then fails on ".5" as having no digit
  // before its point.
  const int start = FPos;
  if (Current() == QLatin1Char('+'))
    return Fail(QStringLiteral("a plus sign"), FPos);
  if (Current() == QLatin1Char('-'))
    ++FPos;
  // QChar::isDigit also accepts non-ASCII digits; the code point check refuses them.
  if (!Current().isDigit() || Current().unicode() > 127) {
    if (Current() == QLatin1Char('.'))
      return Fail(QStringLiteral("a number without a digit before its decimal point"), start);
    return Fail(QStringLiteral("'%1' is neither a command nor part of a number").arg(Current()), FPos);
  }
  while (!AtEnd() && Current() >= QLatin1Char('0') && Current() <= QLatin1Char('9'))
    ++FPos;
  if (Current() == QLatin1Char('.')) {
    ++FPos;
    if (!(Current() >= QLatin1Char('0') && Current() <= QLatin1Char('9')))
      return Fail(QStringLiteral("a decimal point without a digit after it"), FPos - 1);
    while (!AtEnd() && Current() >= QLatin1Char('0') && Current() <= QLatin1Char('9'))
      ++FPos;
  }
  if (Current() == QLatin1Char('e') || Current() == QLatin1Char('E'))
    return Fail(QStringLiteral("an exponent"), FPos);
  value = QStringView(FText).mid(start, FPos - start).toDouble();
  // Written as a negation so that NaN fails as well.
  if (!(std::abs(value) <= FLT_MAX))
    return Fail(QStringLiteral("a number too large for Android"), start);
  return true;
}

// The numbers after a command letter, up to the next letter or the end.
bool TPathScanner::ReadNumbers(TPathCommand& command) {
  // A comma may stand only between two numbers, and only once. "M1,,2", "M,1" and "M1,2," all
  // fail.
  bool commaPending = false;
  for (;;) {
    SkipSpaces();
    if (AtEnd() || isCommandLetter(Current())) {
      if (commaPending)
        return Fail(QStringLiteral("a comma with no number after it"), FPos - 1);
      return true;
    }
    if (Current() == QLatin1Char(',')) {
      if (commaPending || command.Numbers.empty())
        return Fail(QStringLiteral("a comma where a number belongs"), FPos);
      commaPending = true;
      ++FPos;
      continue;
    }
    double value = 0;
    if (!ReadNumber(value))
      return false;
    command.Numbers.push_back(value);
    commaPending = false;
  }
}

bool TPathScanner::CheckGroups(const TPathCommand& command) {
  const int size = groupSizeOf(command.Letter);
  const int count = int(command.Numbers.size());
  if (size == 0 && count > 0)
    return Fail(QStringLiteral("'%1' takes no numbers but has %2").arg(command.Letter).arg(count),
                command.Position - 1);
  if (size > 0 && (count == 0 || count % size != 0))
    return Fail(QStringLiteral("'%1' takes its numbers in groups of %2 but has %3")
                    .arg(command.Letter).arg(size).arg(count),
                command.Position - 1);
  // In each group of seven arc numbers, positions 3 and 4 are the flags, which must be exactly 0
  // or 1.
  if (size == 7)
    for (int i = 0; i < count; ++i)
      if (i % 7 >= 3 && i % 7 <= 4 && command.Numbers[i] != 0 && command.Numbers[i] != 1)
        return Fail(QStringLiteral("'%1' has an arc flag that is neither 0 nor 1").arg(command.Letter),
                    command.Position - 1);
  return true;
}

bool TPathScanner::Scan() {
  SkipSpaces();
  if (AtEnd()) {
    FProblem = QStringLiteral("the path data is empty");
    return false;
  }
  while (!AtEnd()) {
    const QChar letter = Current();
    if (!isCommandLetter(letter)) {
      const int start = FPos;
      double ignored = 0;
      // The read is only to name what stands there. If it succeeds, the text is a valid number in
      // a place where a command letter belongs.
      ReadNumber(ignored);  // names what stands there
      return FProblem.isEmpty() ? Fail(QStringLiteral("a number before any command"), start) : false;
    }
    if (FCommands.empty() && letter != QLatin1Char('M') && letter != QLatin1Char('m'))
      return Fail(QStringLiteral("the path data does not begin with a move (M or m)"), FPos);
    TPathCommand command{letter, FPos + 1, {}};
    ++FPos;
    if (!ReadNumbers(command) || !CheckGroups(command))
      return false;
    FCommands.push_back(std::move(command));
  }
  return true;
}

// Builds the path of scanned commands; false (with the reason) for a command it does not read.
class TPathBuilder {
public:
  bool Add(const TPathCommand& command);
  QPainterPath Path;
  QString Error;

private:
  // `first` is true only for a command's first group, which lets a move's later groups become
  // lines.
  void AddGroup(char command, bool relative, const double* n, bool first);

  QPointF FCurrent;
  QPointF FStart;
};

// One group of a command's numbers (a move's later groups are lines, as Android reads them).
void TPathBuilder::AddGroup(char command, bool relative, const double* n, bool first) {
  // Relative groups add to the current point. H keeps y and V keeps x, whatever the base.
  const QPointF base = relative ? FCurrent : QPointF();
  switch (command) {
  case 'M':
  case 'L':
    FCurrent = base + QPointF(n[0], n[1]);
    if (command == 'M' && first) {
      Path.moveTo(FCurrent);
      FStart = FCurrent;
    } else {
      Path.lineTo(FCurrent);
    }
    break;
  case 'H':
    FCurrent.setX(base.x() + n[0]);
    Path.lineTo(FCurrent);
    break;
  case 'V':
    FCurrent.setY(base.y() + n[0]);
    Path.lineTo(FCurrent);
    break;
  default:  // C
    FCurrent = base + QPointF(n[4], n[5]);
    Path.cubicTo(base + QPointF(n[0], n[1]), base + QPointF(n[2], n[3]), FCurrent);
    break;
  }
}

bool TPathBuilder::Add(const TPathCommand& c) {
  const char command = c.Letter.toUpper().toLatin1();
  if (command == 'Z') {
    // FCurrent goes back to the subpath's start so that later relative commands count from there.
    // FStart is (0,0) until the first move.
    Path.closeSubpath();
    FCurrent = FStart;
    return true;
  }
  // S, Q, T and A pass the scanner but are refused here, with the letter and its position.
  if (!QByteArrayLiteral("MLHVC").contains(command)) {
    Error = QStringLiteral("the command '%1' at character %2 is not one this program reads")
                .arg(c.Letter).arg(c.Position);
    return false;
  }
  const size_t size = size_t(groupSizeOf(c.Letter));
  // Z was handled above, so size is at least 1, and CheckGroups has ensured the count is a whole
  // multiple of it.
  for (size_t i = 0; i < c.Numbers.size(); i += size)
    AddGroup(command, c.Letter.isLower(), &c.Numbers[i], i == 0);
  return true;
}

}  // namespace

QString pathDataProblem(const QString& text) {
  TPathScanner scanner(text);
  // Empty when the text scans cleanly, even if it holds a command that pathFromData refuses.
  scanner.Scan();
  return scanner.Problem();
}

TPathDataRead pathFromData(const QString& text) {
  TPathScanner scanner(text);
  if (!scanner.Scan())
    return {QPainterPath(), scanner.Problem()};
  TPathBuilder builder;
  for (const TPathCommand& command : scanner.Commands())
    if (!builder.Add(command))
      return {QPainterPath(), builder.Error};
  // The read path always carries the non-zero rule (Qt::WindingFill).
  builder.Path.setFillRule(Qt::WindingFill);
  return {builder.Path, QString()};
}
