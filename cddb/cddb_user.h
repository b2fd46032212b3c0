#pragma once
// The user the control names to the server: "hello" carries the name, submissions the
// e-mail address. Kept in "cddb-user.ini" in the program folder, which the window and
// velmora-cli share.
#include <string>

namespace velmora::cddb {

struct CddbUser {
    std::string name;
    std::string email;
    bool Registered() const { return !name.empty() && !email.empty(); }
};

std::string CddbUserPath();
CddbUser LoadCddbUser();
bool SaveCddbUser(const CddbUser& user);
// A plausible address: one '@' with text on both sides and a dot in the domain, no blanks.
bool PlausibleEmail(const std::string& email);
// The name for "hello" when none is registered: the login name.
std::string LoginName();

}  // namespace velmora::cddb
