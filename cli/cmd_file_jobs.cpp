// velmora-cli encode / decode / normalize: the program's file jobs on files named on the
// command line.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"
#include "cli/cli_command.h"
#include "cli/job_runner.h"
#include "pipeline/encoder_binding.h"
#include "platform/files.h"
#include "resources/string_table.h"

namespace velmora::cli {
namespace {

struct FileJobArgs {
    std::vector<std::string> files;
    // folder stays empty when no -F is given.
    std::optional<std::string> folder;
};

// FILE... [-F FOLDER]; false (with the usage printed) on a malformed line.
bool ParseFileJobArgs(const char* command, const std::vector<std::string>& args, FileJobArgs& out) {
    // Any argument starting with '-' other than -F is rejected. Everything else is taken as a
    // file, in the order given.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-F") {
            // The comma expression prints the usage through UsageError and then returns false.
            if (i + 1 >= args.size()) return UsageError(command, "-F needs a folder"), false;
            out.folder = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return UsageError(command, "unknown option '" + args[i] + "'"), false;
        } else {
            // Paths become absolute and normalised, so "/data/in/../a.wav" is stored as
            // "/data/a.wav".
            out.files.push_back(std::filesystem::absolute(args[i]).lexically_normal().string());
        }
    }
    if (out.files.empty()) return UsageError(command, "no files given"), false;
    return true;
}

int RunFileJob(const char* command, JobMode mode, const std::vector<std::string>& args) {
    FileJobArgs parsed;
    // The usage has already been printed, so the command only returns 2.
    if (!ParseFileJobArgs(command, args, parsed)) return kExitUsage;
    if (!platform::EnsureProgramFolder()) {
        std::fprintf(stderr, "velmora-cli: cannot create the program folder %s\n", platform::ProgramFolder().c_str());
        return kExitFailed;
    }
    EnsureEventLoop();
    LoadSettings();
    ApplyFolderOption(parsed.folder);
    // A missing encoder is only a warning, and the job still runs.
    if (mode == JobMode::EncodeFiles && !LoadEncoder(Settings().MP3Encoder))
        std::fprintf(stderr, "velmora-cli: %s\n", res::LoadString(res::kNoEncoderFound));

    JobHost host;
    RipJob& job = host.FileJob();
    // The file job's track list is cleared, then filled with one item per file, each holding the
    // file's path in Title.
    job.tracks.clear();
    for (const std::string& file : parsed.files) {
        RipTrack item;
        item.Title = file;
        job.tracks.push_back(std::move(item));
    }
    // The job is given the number of files as its total.
    return RunJob(host, mode, static_cast<int>(job.tracks.size()));
}

int RunEncode(const std::vector<std::string>& args) { return RunFileJob("encode", JobMode::EncodeFiles, args); }
int RunDecode(const std::vector<std::string>& args) { return RunFileJob("decode", JobMode::DecodeFiles, args); }
int RunNormalize(const std::vector<std::string>& args) {
    return RunFileJob("normalize", JobMode::NormalizeFiles, args);
}

const bool registeredEncode = RegisterCommand(
    {"encode", "encode FILE... [-F FOLDER]", "encode 44.1 kHz 16-bit stereo WAV files to MP3 with the MP3 settings",
     RunEncode});
const bool registeredDecode = RegisterCommand(
    {"decode", "decode FILE... [-F FOLDER]", "decode MPEG audio files (layers I, II, III) to WAV files", RunDecode});
const bool registeredNormalize = RegisterCommand(
    {"normalize", "normalize FILE...", "normalize WAV files in place to NormalizeRatio percent of full scale",
     RunNormalize});

}  // namespace
}  // namespace velmora::cli
