// Removed when the writer is merged: a stand-in for drawableXml, so that the run around the drawables
// builds and its tests run before the writer is there. It writes no drawable Android could use.
#include "vector/Drawables.h"

TDrawableText drawableXml(TDrawableKind kind, const TDrawableSources& sources) {
  Q_UNUSED(sources);
  return {QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<vector kind=\"") +
              QByteArray::number(int(kind)) + QByteArrayLiteral("\"/>\n"),
          {}};
}
