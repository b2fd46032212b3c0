/*
 * Decodes the MPEG file of the job's current track into its WAV output.
 */
#include "decoder/decode_file.h"

namespace velmora {

bool DecodeItem(RipJob& job) {
    RipTrack* item = job.CurrentTrack();
    return item && DecodeFile(item->Title, item->OutputPath, job);
}

}  // namespace velmora
