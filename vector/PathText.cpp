#include "vector/PathText.h"

#include <cmath>

namespace {

void appendNumber(QByteArray& text, double value) {
  QByteArray number = QByteArray::number(std::round(value * 100) / 100, 'f', 2);  // Qt writes no "-0.00"
  while (number.endsWith('0'))
    number.chop(1);
  if (number.endsWith('.'))
    number.chop(1);
  text += number;
}

void appendPoint(QByteArray& text, QPointF p) {
  appendNumber(text, p.x());
  text += ',';
  appendNumber(text, p.y());
}

// The letter when the command changes, a space between the points of one command otherwise.
void appendCommand(QByteArray& text, char command, char& last) {
  if (command != last)
    text += command;
  else
    text += ' ';
  last = command;
}

}  // namespace

QByteArray compactPathText(const QPainterPath& path) {
  QByteArray text;
  char last = 0;
  QPointF start;
  QPointF current;
  const auto closeIfBack = [&] {
    if (last != 0 && last != 'Z' && current == start) {
      text += 'Z';
      last = 'Z';
    }
  };
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      closeIfBack();
      text += 'M';  // always: a point after a move's would be a line
      last = 'M';
      start = e;
    } else if (e.isLineTo()) {
      appendCommand(text, 'L', last);
    } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
      appendCommand(text, 'C', last);
      appendPoint(text, e);
      text += ' ';
      appendPoint(text, path.elementAt(++i));
      text += ' ';
      ++i;
    }
    current = path.elementAt(i);
    appendPoint(text, current);
  }
  closeIfBack();
  return text;
}
