// The Btrieve table data set and its database: what programs and drivers
// include to use Btrieve files.
#pragma once

#include "BTRVDatabase.h"
#include "BTRVFields.h"
#include "BTRVStreams.h"
#include "BTRVTable.h"
