/*
 * Gathers the stored picture files, each group's and its dark picture's, resolved against the
 * settings, and starts a prefetch that decodes them ahead. It returns null when the names cannot
 * be read.
 */
#include "model/PicturePrefetch.h"

#include "catalogue/SizeInfo.h"
#include "model/RatioGroup.h"
#include "model/VectorPictures.h"
#include "settings/Settings.h"

#include <exception>

std::unique_ptr<TKeptPrefetch> prefetchStoredPictures(TSettingsStore& settings, const QList<int>& groups,
                                                      QSize copyBound) {
  useVectorPictures();  // the workers decode SVG pictures too
  QStringList names;
  try {
    for (const int g : groups) {
      const TGroupInfo& info = groupInfo(g);
      names << settings.ResolvedPath(settings.ImageSetting(info.Key));
      if (!info.DarkKey.isEmpty())
        names << settings.ResolvedPath(settings.ImageSetting(info.DarkKey));
    }
  } catch (const std::exception&) {
    // A failure while reading any name gives no prefetch at all, not one over some of the files.
    return nullptr;
  }
  // A group without a stored picture yields an empty name, which is not prefetched.
  names.removeAll(QString());
  return std::make_unique<TKeptPrefetch>(names, copyBound);
}

std::unique_ptr<TKeptPrefetch> prefetchStoredPictures(TSettingsStore& settings) {
  return prefetchStoredPictures(settings, groupsOfSet(TFileSet::Classic));
}
