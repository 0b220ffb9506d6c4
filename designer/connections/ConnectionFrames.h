#pragma once
// Binds the drivers' settings frames to their classes, so that a driver's
// CreateFrame makes its frame; for the designer only. Each frame returned is
// a QWidget without a parent.
namespace vornal {

void RegisterConnectionFrames();

} // namespace vornal
