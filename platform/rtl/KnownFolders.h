#pragma once
// Windows special folders mapped to XDG locations. Each has an environment
// override so tests and the service can point it elsewhere:
//
//   CommonAppData  VORNAL_COMMON_APPDATA; else /var/lib when running as root,
//                  else $XDG_DATA_HOME (~/.local/share). Shared by the designer
//                  and the web servers, so both must run as the same user or
//                  both be pointed at one folder.
//   UserAppData    VORNAL_USER_APPDATA; else $XDG_CONFIG_HOME (~/.config).
//   Documents      VORNAL_DOCUMENTS; else the XDG documents folder (~/Documents).
//   System         VORNAL_SYSTEM; else /usr/bin.
//   Temp           VORNAL_TEMP; else $TMPDIR or /tmp.
//
// Paths come without a trailing separator; folders are not created.
#include <QString>

namespace vornal {

enum class SpecialFolder { CommonAppData, UserAppData, Documents, System, Temp };

QString SpecialFolderPath(SpecialFolder folder);

} // namespace vornal
