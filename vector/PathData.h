#pragma once

#include <QPainterPath>
#include <QString>
#include <QTransform>

// Android's pathData: the SVG path syntax as Android's own parser reads it.
//
// What this unit writes, and what its check lets through, is the part of that syntax every Android
// version reads alike: command letters (MmLlHhVvCcSsQqTtAaZz) and decimal numbers only; numbers are
// an optional "-", at least one digit, and optionally "." with at least one digit ("0.5", never
// ".5" nor "5."), never an exponent nor a "+"; numbers are separated by spaces or one comma, or by
// the "-" that begins the next one; every command but Z takes its numbers in whole groups (M L T: 2,
// H V: 1, C: 6, S Q: 4, A: 7 whose 4th and 5th are flags 0 or 1), a letter may be left out when the
// same command repeats; the text begins with a move (M or m).

// The number of decimals a path needs so that rounding moves no point by more than a fiftieth of a
// pixel where one unit of the path covers pixelsPerUnit pixels (the largest it is shown at).
int pathDataDecimals(double pixelsPerUnit);

// A number as path data writes it: rounded to `decimals` decimals (0 to 6), no exponent, no "-0",
// a digit before the point and no trailing zeros ("12", "0.5", "-3.25"). Also for the drawables'
// other numbers (sizes, viewports, gradients). "0" for a value that is not finite.
QString pathNumberText(double value, int decimals);

// The path, mapped by the transform, as pathData with at most `decimals` decimals (0 to 6). Every
// point is rounded once to that grid; relative commands are measured between rounded points, so
// rounding errors never add up. Each segment takes the shorter of its absolute and relative forms
// (H/V for level and upright lines), a repeated command leaves out its letter, and a subpath that
// ends at its start ends with "z". Zero-length segments and moves without a segment are left out.
// Numbers never carry an exponent nor "-0". Empty when the path draws nothing, and empty as well
// when a mapped coordinate is not finite or its magnitude reaches 1e9 (the caller refuses those).
QString pathDataOf(const QPainterPath& path, const QTransform& transform, int decimals);

// The first rule of the syntax above that the text breaks, as a short English phrase naming the
// character (counted from 1) where it happens; empty when the text keeps every rule.
QString pathDataProblem(const QString& text);

// Path data read back into a path (fill rule: Qt::WindingFill; the caller sets the drawable's).
// Reads the commands this unit writes and H/V (M, L, H, V, C, Z in both forms, letters left out
// for repeats); any other command, and text that breaks a rule, gives an empty path and the reason.
struct TPathDataRead {
  QPainterPath Path;
  QString Error;
};
TPathDataRead pathFromData(const QString& text);
