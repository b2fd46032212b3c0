/*
 * Binds RefreshDisc to the disc database's LoadDiscInfo, so callers need not pass a loader.
 */
#include "cdrom/disc_toc.h"
#include "discinfo/disc_database.h"

namespace velmora::cdrom {

bool RefreshDisc(CdDevice& device, DiscToc& toc, DiscInfo& info, TrackList& list,
                 const PlayerBringer& bringPlayer) {
    return RefreshDisc(device, toc, info, list, DiscInfoLoader(&LoadDiscInfo), bringPlayer);
}

}  // namespace velmora::cdrom
