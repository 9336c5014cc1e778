#pragma once

// Installation values the GPRS page offers as defaults (hints). They stand in
// for an installer's own server and operator settings; one place to change them.
namespace operators {

struct Access {
    const char* apn;
    const char* user;
    const char* password;
};

// The operator compact firmware was delivered for, and the one for extended firmware.
inline constexpr Access kCompactOperator{"internet", "gdata", "gdata"};
inline constexpr Access kExtendedOperator{"internet.gprs", "gprs", "gprs"};

// The access point of SIM 1 is the same for both generations.
inline constexpr const char* kSim1Apn = "internet";
inline constexpr const char* kDialNumber = "*99#";

inline constexpr const char* kServerAddress = "203.0.113.10";
inline constexpr const char* kBackupServerAddress = "203.0.113.11";
inline constexpr const char* kServerPortExtended = "3058";
inline constexpr const char* kServerPortCompact = "3057";
// Eight letters or digits, as the identification at the server takes.
inline constexpr const char* kServerPassword = "PASSWORD";

} // namespace operators
