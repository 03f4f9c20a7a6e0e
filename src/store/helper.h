#pragma once

// The notes store: its files, the loaded lists and the routines that read and write them.
#include "store/changes.h"
#include "store/groupfolders.h"
#include "store/indexfiles.h"
#include "store/moverecord.h"
#include "store/notebodies.h"
#include "store/noteids.h"
#include "store/paths.h"
#include "store/state.h"
