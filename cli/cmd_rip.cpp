// velmora-cli rip: the program's Extract command on the disc in a drive.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"
#include "cli/cli_command.h"
#include "cli/disc_session.h"
#include "cli/job_runner.h"
#include "discinfo/disc_database.h"
#include "pipeline/encoder_binding.h"
#include "platform/files.h"
#include "resources/string_table.h"

namespace velmora::cli {
namespace {

int RunRip(const std::vector<std::string>& args) {
    // The options become the command line the file manager's extension would pass.
    std::string tracks, driveOption, folder;
    bool haveTracks = false, haveFolder = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool missing = false;
        if (args[i] == "-A" || args[i] == "-F") {
            if (i + 1 >= args.size()) return UsageError("rip", args[i] + " needs a value");
            (args[i] == "-A" ? tracks : folder) = args[i + 1];
            (args[i] == "-A" ? haveTracks : haveFolder) = true;
            ++i;
        } else if (!TakeDriveOption(args, i, driveOption, missing)) {
            return UsageError("rip", "unknown option '" + args[i] + "'");
        }
        if (missing) return UsageError("rip", "-D needs a drive letter");
    }
    // Only the first character of the -D value is kept. "-A 1,3 -D E -F out" builds "-A1,3  -DE
    // -Fout".
    std::string line = haveTracks ? "-A" + tracks : std::string();
    if (!driveOption.empty()) line += "  -D" + driveOption.substr(0, 1);
    if (haveFolder) line += " -F" + folder;
    const CommandLineOptions options = ParseCommandLine(line);
    // If -A was given but the parser found no track numbers in it, the command stops with a usage
    // error.
    if (haveTracks && options.tracks.empty()) return UsageError("rip", "-A takes track numbers such as 1,3,4");

    if (!platform::EnsureProgramFolder()) {
        std::fprintf(stderr, "velmora-cli: cannot create the program folder %s\n", platform::ProgramFolder().c_str());
        return kExitFailed;
    }
    EnsureEventLoop();
    LoadSettings();
    // A missing encoder is only a warning here, and the rip goes on.
    if (!LoadEncoder(Settings().MP3Encoder)) std::fprintf(stderr, "velmora-cli: %s\n", res::LoadString(res::kNoEncoderFound));

    DiscSession session;
    // The drive letter comes from the parsed line, and an empty string is passed when there was no
    // -D.
    if (!OpenDiscSession(session, options.driveLetter ? std::string(1, *options.driveLetter) : "", OpenStage::Disc))
        return kExitFailed;
    ApplyFolderOption(options.folder);

    // Without -A every track is ripped.
    std::vector<int> rows = options.tracks;
    // Without -A, rows holds every row number from 1 to RowCount. With -A it holds the parsed
    // numbers.
    if (!haveTracks)
        for (int n = 1; n <= session.list.RowCount(); ++n) rows.push_back(n);
    // If MarkRows fails, the command ends with the "select one item" message and status 1.
    if (!MarkRows(session.list, rows)) {
        std::fprintf(stderr, "velmora-cli: %s\n", res::LoadString(res::kSelectOneItem));
        return kExitFailed;
    }
    int ticked = 0;
    // The ticked rows are counted to give the job its total.
    for (int r = 0; r < session.list.RowCount(); ++r) ticked += session.list.IsChecked(r) ? 1 : 0;

    JobHost host;
    host.SetDisc(&session.device, &session.toc, &session.info, &session.list);
    const int status = RunJob(host, JobMode::Rip, ticked);
    // The disc's information is kept as the program keeps it when a disc leaves.
    SaveDiscInfo(session.toc.discId, session.info, session.list);
    return status;
}

const bool registered = RegisterCommand(
    {"rip", "rip [-A n,n,...] [-D LETTER] [-F FOLDER]",
     "extract the listed tracks (all without -A) of the disc in a drive to MP3 and/or WAV as the settings say",
     RunRip});

}  // namespace
}  // namespace velmora::cli
