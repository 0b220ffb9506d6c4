#pragma once
// Addresses of the main window's new-version bar: build settings that the
// environment overrides.
#include <QString>

namespace vornal::desktop {

// VORNAL_UPDATE_PAGE_URL, else the build's page; empty: no check.
QString UpdatePageUrl();
// VORNAL_UPDATE_ARCHIVE_URL, else the build's archive.
QString UpdateArchiveUrlSetting();

} // namespace vornal::desktop
