#pragma once

// Values an installer's build may change (CMake cache variables).
namespace defaults {
// The access code the connection dialog and the common page start with.
inline constexpr const char* kMasterKey = VELKOR_DEFAULT_MASTER_KEY;
// The word that unlocks the firmware-update-from-file menu.
inline constexpr const char* kUpdateMenuKey = VELKOR_UPDATE_MENU_KEY;
} // namespace defaults
