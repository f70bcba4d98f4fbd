#pragma once

#include "vector/SvgGeometry.h"

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

// The scan of an SVG file before it is read for drawing (SvgTree, SvgDraw). The file is read with
// QXmlStreamReader and refused, with an English sentence naming what was found (the caller adds
// the file's name), when:
// - it is not well-formed XML, or its root is not an <svg> element;
// - it has a document type declaration (DOCTYPE), or it uses an entity other than the five of XML
//   and character references (an entity can only come from a DOCTYPE, so both are refused before
//   anything is expanded);
// - it refers to anything outside itself: an href (any namespace) that is not "#id", a url(...)
//   that is not "url(#id)" in an attribute, a style attribute or a <style> element, a CSS
//   @import, or an xml-stylesheet processing instruction (data: URIs are named as embedded
//   pictures);
// - it draws what an Android vector drawable has no form for: an <image> or <foreignObject>
//   element anywhere, a clip-path, mask, filter, marker or mix-blend-mode property other than
//   none/normal, a url(#id) or href="#id" that names a clipPath, mask, filter, marker or pattern
//   element, a radial gradient whose focal point (fx, fy) is not its centre or whose focal radius
//   (fr) is not 0; definitions of those kinds that nothing refers to are never drawn and pass;
// - it uses what this program cannot draw: a nested <svg> element, or a colour in a CSS form
//   other than a name, #hex, rgb(), rgba(), hsl() and hsla() (hwb(), lab(), color()...);
// - it is too large: more than MaxSvgFileBytes bytes, more than MaxSvgElements elements, elements
//   nested more than MaxSvgDepth deep, or, once every <use> is replaced by what it copies, more
//   than MaxSvgDrawnElements elements, MaxSvgDrawnBytes bytes of attributes and text or
//   MaxSvgDepth levels; a chain of references that comes back to where it began (a <use> inside
//   what it copies, gradients that inherit from each other) is refused too.
// Elements are judged by their local name whatever their namespace, as the drawing reads them.

constexpr qint64 MaxSvgFileBytes = 8 * 1024 * 1024;
constexpr int MaxSvgElements = 50000;
constexpr int MaxSvgDepth = 64;
constexpr qint64 MaxSvgDrawnElements = 4 * qint64(MaxSvgElements);
constexpr qint64 MaxSvgDrawnBytes = 4 * MaxSvgFileBytes;
// The result of the scan: Problem empty when the file is accepted; then Size, ViewBox and
// ToPicture hold the picture's geometry.
struct TSvgScan {
  QString Problem;
  QSize Size;
  QRectF ViewBox;
  QTransform ToPicture;
};

TSvgScan scanSvg(const QByteArray& bytes);
