#pragma once
// Runs one job of the program in the terminal: the job host plays the main window, a
// dialog stand-in prints what the processing dialog would show, Ctrl+C signals the
// job's cancel event.
#include <functional>
#include <string>

#include "pipeline/job_host.h"
#include "pipeline/processing_state.h"

namespace velmora::cli {

// Runs the job whose items `prepare` put into place (the file job, or the disc and its
// ticked rows) and returns the exit status: 0 when it succeeded, 1 when it failed, 130
// when Ctrl+C cancelled it.
int RunJob(JobHost& host, JobMode mode, int total);

// The QCoreApplication that runs the message loop of velmora-cli.
void EnsureEventLoop();

}  // namespace velmora::cli
