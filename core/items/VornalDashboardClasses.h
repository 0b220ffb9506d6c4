#pragma once
// The dashboard model: project, databases, variables, expression environment,
// item base, query item, calculated fields, the registry of kinds and the log
// hook, with the interfaces to the containers and filter editors.
#include "CalculatedFields.h"
#include "DashboardDataset.h"
#include "DashboardExprEnvironment.h"
#include "DashboardInterfaces.h"
#include "DashboardItem.h"
#include "DashboardLog.h"
#include "DashboardProject.h"
#include "DashboardServerSettings.h"
