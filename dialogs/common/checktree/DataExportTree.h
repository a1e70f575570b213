#pragma once

// The data export tree is built by the portfolio's own export as well as by the dialogs.
#include "database/portfolio/DataExportTree.h"
