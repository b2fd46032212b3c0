#pragma once
// A disc from CDDB written into the program's disc information and track list, as the
// query wizard's OK and the submit wizard's Submit do.
#include "cddb/cddb_objects.h"
#include "discinfo/disc_info.h"
#include "discinfo/track_list.h"

namespace velmora::cddb {

class CCDDBControl;

// Disc record: title and album ← the disc title, artist, genre code and name, year. Track
// n (from 1) goes to the record of track index n-1 and to the title of the row whose item
// data is n-1: title, album, and the artist, year and genre of the track (per-track discs)
// or of the disc; a disc without per-track artists leaves the artists of a compilation
// typed in locally (tracks whose artists differ) as they are. A track without a row is skipped, so a disc with more tracks than the
// list changes only the rows there are.
void ApplyCddbDisc(const CddbDisc& disc, const CCDDBControl& control, DiscInfo& info, TrackList& rows);

// The disc a submission starts from: `toc` and the disc information (genre code "120"
// when it has none), track n's title, artist, year and genre from the record of track n-1
// (year and genre: the disc's when the track has none). When the tracks' artists differ
// the disc is a compilation (per-track flag set), so each track is sent with its artist.
DiscPtr DiscForSubmission(CCDDBControl& control, const std::string& toc, const DiscInfo& info);

// What keeps a disc from being submitted, as the message the user sees ("Please input
// the CD Artist!", ..., a genre that is not a CDDB genre, "Missing title for track
// #%02d."); "" when it may go. A title that is empty or still the default "Track %d"
// counts as missing.
std::string SubmissionProblem(const CddbDisc& disc, const CCDDBControl& control);

}  // namespace velmora::cddb
