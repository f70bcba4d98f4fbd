#pragma once

#include <QByteArray>
#include <QPainterPath>

// A compact SVG-style text of a path (absolute commands, numbers with at most two decimals and no
// trailing zeros, a command letter only where the command changes, "Z" where an outline ends on
// its start point): the measure of how long a shape's path data is, close to what a drawable holds.
QByteArray compactPathText(const QPainterPath& path);
