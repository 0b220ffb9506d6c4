#pragma once
// Registers the connection drivers, in the order the database dialog offers
// them. Called once at start, before any project is read.
namespace vornal {

void RegisterConnections();

} // namespace vornal
