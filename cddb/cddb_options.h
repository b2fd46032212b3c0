#pragma once
// The settings' CDDB values passed to the control, as start-up and the options sheet do.
#include "app/settings.h"
#include "cddb/cddb_control.h"

namespace velmora::cddb {

// The option sequence: proxy host, port, user and password only when PROXY is set (the
// control keeps what it had otherwise, but stops using the proxy), then the server URL
// (option 0x01, the ServerURL setting), the cache folder,
// the fixed options and the server time-out. CacheSize is not passed.
void ApplyCddbOptions(CCDDBControl& control, const AppSettings& settings);

// The start-up initialisation: client identity, the attached window, the option sequence.
void InitialiseCddbControl(CCDDBControl& control, std::uint32_t window, const AppSettings& settings);

}  // namespace velmora::cddb
