/*
 * Loads and saves the CDDB user's name and e-mail address in the User section of cddb-user.ini in
 * the program folder, checks that an address is plausible, and falls back to the login name when
 * no name is registered.
 */
#include "cddb/cddb_user.h"

#include <cstdlib>

#include "platform/files.h"
#include "platform/ini_profile.h"

namespace velmora::cddb {
namespace {
constexpr const char* kSection = "User";
constexpr std::size_t kFieldBytes = 128;
}  // namespace

std::string CddbUserPath() { return platform::ProgramFolder() + "cddb-user.ini"; }

CddbUser LoadCddbUser() {
    CddbUser user;
    const std::string path = CddbUserPath();
    user.name = platform::GetProfileString(path, kSection, "Name", "", kFieldBytes);
    user.email = platform::GetProfileString(path, kSection, "Email", "", kFieldBytes);
    return user;
}

// The folder is made sure of first, and the && stops before Email is written when writing Name
// fails.
bool SaveCddbUser(const CddbUser& user) {
    if (!platform::EnsureProgramFolder()) return false;
    const std::string path = CddbUserPath();
    return platform::WriteProfileString(path, kSection, "Name", user.name, 0600) &&
           platform::WriteProfileString(path, kSection, "Email", user.email, 0600);
}

bool PlausibleEmail(const std::string& email) {
    const std::size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
    if (email.size() > kFieldBytes - 1) return false;
    const std::string domain = email.substr(at + 1);
    const std::size_t dot = domain.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= domain.size()) return false;
    for (char c : email)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    return true;
}

std::string LoginName() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    if (const char* user = std::getenv("LOGNAME"); user && *user) return user;
    return "user";
}

}  // namespace velmora::cddb
