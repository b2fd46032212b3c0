/*
 * Passes the CDDB settings to the control through its option record, then applies the record; the
 * start-up path sets the identity and window first.
 */
#include "cddb/cddb_options.h"

namespace velmora::cddb {

void ApplyCddbOptions(CCDDBControl& control, const AppSettings& settings) {
    const std::shared_ptr<CddbOptions> options = control.GetOptions();
    // Without an option record there is nothing to set, so nothing is applied.
    if (!options) return;
    if (settings.PROXY) {
        options->Set(0x07, settings.PROXYHOST);
        options->Set(0x08, settings.ProxyPort);
        options->Set(0x0E, settings.PROXYUSERNAME);
        options->Set(0x0F, settings.PROXYPASSWORD);
    }
    // Switching the proxy off must stop its use even though its values stay.
    options->Set(0x06, settings.PROXY ? 1 : 0);
    options->Set(0x01, settings.ServerURL);
    options->Set(0x02, settings.CACHEDIRECTORY);
    // Fixed values: answers cached, answers in UTF-8, no statistics sent.
    options->Set(0x05, 1);
    options->Set(0x10, 1);
    options->Set(0x12, 0);
    options->Set(0x0A, settings.ServerTimeout);
    // Only this call hands the options over to the control, after every Set, so the control gets
    // the whole sequence at once.
    control.ApplyOptions(*options);
}

// The identity is set and the window attached before the options are applied.
void InitialiseCddbControl(CCDDBControl& control, std::uint32_t window, const AppSettings& settings) {
    control.SetClientIdentity("3867205", "7DC28D61A9DD37643F0B461A71CF8171", "2", "tallywick");
    control.AttachWindow(window, 0);
    ApplyCddbOptions(control, settings);
}

}  // namespace velmora::cddb
