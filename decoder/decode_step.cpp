#include "decoder/decode_file.h"
#include "pipeline/job_workers.h"

namespace velmora {

void UseDecodeFileStep() {
    SetDecodeStep([](RipJob& job) {
        RipTrack* item = job.CurrentTrack();
        return item && DecodeFile(item->Title, item->OutputPath, job);
    });
}

}  // namespace velmora
