#pragma once
// The program's user-visible texts, all in one table (strings.inc beside this file):
// numbered texts as the program's resources number them, unnumbered ones by name.
// Everything that shows or logs text takes it from here.
#include <string>

namespace velmora::res {

// Names of the numbered strings the code shows or logs; the numbers are the program's
// resource numbers and stay as they are.
enum StringId : unsigned {
    kSelectOneItem = 121,
    kNoDefaultPlayer = 57677,
    kPlayerLaunchFailed = 57678,
    kNothingToPlay = 57679,
    kPlayListFailed = 57680,
    kPlayListCreated = 57681,
    kCannotCreateDirectory = 57683,
    kNoEncoderFound = 57692,
    kNoCdromFound = 57693,
    kCdromOpenFailed = 57694,
    kEncoderLoadFailedUseOld = 57698,
    kOldEncoderLoadFailed = 57699,
    kCantOpenOutputFolder = 57706,
    kCantOpenCacheFolder = 57707,
    kAlreadyRunning = 57708,
    kEncodingLine = 57710,
    kEncoderInitFailedLine = 57711,
    kOutOfMemoryLine = 57712,
    kCantOpenFileLine = 57713,
    kNoFreeSpaceLine = 57714,
    kUserCanceledLine = 57715,
    kEncodeChunkFailedLine = 57716,
    kDeinitStreamFailedLine = 57717,
    kFileErrorCause = 57718,
    kErrorLine = 57719,
    kEncodingOkLine = 57720,
    kTrackNumberTitle = 57730,
    kNoAudioCdFound = 57736,
    kColumnNumber = 57737,
    kColumnTitle = 57738,
    kColumnLength = 57739,
    kNamingRuleNeedsVariable = 57745,
    kColumnSize = 57746,
    kDecodingTitle = 57747,
    kNormalizingTitle = 57748,
};

// The shell extension's numbered strings.
enum ShellStringId : unsigned {
    kCdaOpenFailed = 102,
    kCdaReadFailed = 103,
    kCdaNotRiff = 104,
    kCdaNotCdda = 105,
};

// The text of string `id`, or "" when the table has no such string.
const char* LoadString(unsigned id);

// Unnumbered texts, by name.
enum class Text {
#define VELMORA_TEXT(name, text) name,
#include "resources/texts.inc"
#undef VELMORA_TEXT
};
const char* GetText(Text name);

// The shell extension's own table (it links nothing of the program).
const char* LoadShellString(unsigned id);

}  // namespace velmora::res
